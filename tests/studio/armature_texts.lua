-- The error texts the armature, action and component bindings raise.
local texts = {}

function texts.wrong_count(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", message, given, expected)
end

function texts.wrong_count_static(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", message, given, expected)
end

function texts.wrong_count_bare(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d", message, given, expected)
end

function texts.invalid(binding)
  return string.format("invalid arguments in function '%s'", binding)
end

return texts
