-- A small game module, found through the search path "src/" as "game.board".
local board = {}

-- Builds a root node with one named child per cell; returns the root.
function board.build(cells)
    local root = cc.Node:create()
    root:setName("board")
    for i, name in ipairs(cells) do
        local cell = cc.Node:create()
        cell:setName(name)
        cell:setPosition(i * 64, 32)
        root:addChild(cell)
    end
    return root
end

return board
