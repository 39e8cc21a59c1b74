-- The shell's road through the program: a close callback, the command line
-- and the exit that tells the launcher and ends the loop.
function __G__TRACKBACK__(message)
    release_print("script error: " .. tostring(message))
end

local asked = 0
Dorvane:setCloseWindowCallBack(function()
    asked = asked + 1
    return true
end, "0")
release_print("commandLine:" .. Dorvane:getCommandLine())
release_print("applicationPath:" .. Dorvane:getApplicationPath())
Dorvane:exitGame()
release_print("exitGame returned")
