-- A first script that ends the start with a non-zero result.
release_print("fails: returning 1")
return 1
