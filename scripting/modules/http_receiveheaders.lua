-- Reads MIME headers from a connection, unfolding where needed. Built into
-- socket/http.lua in place of the packaged function of the same name: the
-- values of a repeated name (and the lines of a folded value) are joined
-- once, at the end, and one block of headers holds at most
-- MAXHEADERLINES lines and MAXHEADERBYTES bytes.
local MAXHEADERLINES = 1000
local MAXHEADERBYTES = 262144
local function receiveheaders(sock, headers)
    local line, name, value, err
    local lines, bytes = 0, 0
    local values = {}
    local function count(text)
        lines = lines + 1
        bytes = bytes + string.len(text)
        return lines <= MAXHEADERLINES and bytes <= MAXHEADERBYTES
    end
    headers = headers or {}
    -- get first line
    line, err = sock:receive()
    if err then return nil, err end
    -- headers go until a blank line is found
    while line ~= "" do
        if not count(line) then return nil, "too many response headers" end
        -- get field-name and value
        name, value = socket.skip(2, string.find(line, "^(.-):%s*(.*)"))
        if not (name and value) then return nil, "malformed reponse headers" end
        name = string.lower(name)
        local parts = {value}
        -- get next line (value might be folded)
        line, err = sock:receive()
        if err then return nil, err end
        -- unfold any folded values
        while string.find(line, "^%s") do
            if not count(line) then return nil, "too many response headers" end
            parts[#parts + 1] = line
            line, err = sock:receive()
            if err then return nil, err end
        end
        local list = values[name]
        if not list then
            list = {}
            values[name] = list
        end
        list[#list + 1] = table.concat(parts)
    end
    -- save the pairs, repeated names joined as a list
    for name, list in base.pairs(values) do
        local joined = table.concat(list, ", ")
        if headers[name] then headers[name] = headers[name] .. ", " .. joined
        else headers[name] = joined end
    end
    return headers
end
