-- Records each call the component makes: the receiver's type and arguments.
component_log = component_log or {}
local counter = {}

function counter.onEnter(self)
    component_log[#component_log + 1] = "enter:" .. tolua.type(self)
end

function counter.update(self, dt)
    component_log[#component_log + 1] = "update:" .. tostring(dt)
end

function counter.onExit(self)
    component_log[#component_log + 1] = "exit"
end

return counter
