local x = 1
function f(a, b) return a .. b end
return x
