-- Helpers of the asset-manager scripts: manifests as JSON, a served update
-- and a manager whose events are recorded.
local support = {}

local function quote(text)
  return '"' .. text:gsub('[%c"\\]', function(c) return string.format("\\u%04x", c:byte()) end) .. '"'
end

-- A manifest: version, assets {path = {content, compressed}}, extra fields.
function support.manifest(version, assets, extra)
  local fields = {'"version": ' .. quote(version)}
  for key, value in pairs(extra or {}) do
    if type(value) == "table" then
      local items = {}
      for _, item in ipairs(value) do items[#items + 1] = quote(item) end
      fields[#fields + 1] = quote(key) .. ": [" .. table.concat(items, ",") .. "]"
    else
      fields[#fields + 1] = quote(key) .. ": " .. quote(value)
    end
  end
  if assets then
    local entries = {}
    for path, asset in pairs(assets) do
      entries[#entries + 1] = string.format('%s: {"md5": %s, "compressed": %s, "size": %d}', quote(path),
        quote(ext.md5(asset[1])), asset[2] and "true" or "false", #asset[1])
    end
    fields[#fields + 1] = '"assets": {' .. table.concat(entries, ",") .. "}"
  end
  return "{" .. table.concat(fields, ",") .. "}"
end

-- The addresses every manifest of the tests carries.
function support.addresses()
  return {packageUrl = server_url .. "/pkg/", manifestUrl = server_url .. "/project.manifest",
          versionUrl = server_url .. "/version.manifest"}
end

-- Writes a bundled manifest and returns its path.
function support.bundle(name, version, assets)
  local path = temp_root .. name
  local file = assert(io.open(path, "w"))
  file:write(support.manifest(version, assets, support.addresses()))
  file:close()
  return path
end

-- Serves version file, manifest and every asset under /pkg/.
function support.serve(version, assets, extra)
  local fields = support.addresses()
  for key, value in pairs(extra or {}) do fields[key] = value end
  ext.serve("/version.manifest", support.manifest(version, nil, fields))
  ext.serve("/project.manifest", support.manifest(version, assets, fields))
  for path, asset in pairs(assets) do
    ext.serve("/pkg/" .. path, asset[1])
  end
end

-- A manager on the bundle and the storage folder whose events are recorded
-- in `events` ({code, asset id, message}).
function support.manager(bundle, storage)
  local manager = cc.AssetsManagerEx:create(bundle, storage)
  manager:retain()
  local record = {events = {}, manager = manager}
  local listener = cc.EventListenerAssetsManagerEx:create(manager, function(event)
    expect_true(event:getAssetsManagerEx() == manager, "the event names its manager")
    record.events[#record.events + 1] = {event:getEventCode(), event:getAssetId(), event:getMessage(),
                                         event:getPercentByFile()}
  end)
  cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  record.listener = listener
  return record
end

-- The codes seen so far, joined by ",".
function support.codes(record)
  local codes = {}
  for _, event in ipairs(record.events) do codes[#codes + 1] = event[1] end
  return table.concat(codes, ",")
end

-- Runs frames until an event with one of the codes arrives.
function support.wait_for(record, ...)
  local wanted = {...}
  return ext.pump(function()
    for _, event in ipairs(record.events) do
      for _, code in ipairs(wanted) do
        if event[1] == code then return true end
      end
    end
    return false
  end)
end

-- The events of one code.
function support.of(record, code)
  local found = {}
  for _, event in ipairs(record.events) do
    if event[1] == code then found[#found + 1] = event end
  end
  return found
end

-- Lets the manager and its listener go.
function support.done(record)
  cc.Director:getInstance():getEventDispatcher():removeEventListener(record.listener)
  record.manager:release()
end

return support
