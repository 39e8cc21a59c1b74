return "res"
