#include "3d/BillBoard.h"

#include "base/Autoreleased.h"

namespace cc {

namespace {

BillBoard* finish(BillBoard* board, bool ok, BillBoard::Mode mode)
{
    board->setMode(mode);
    return autoreleasedIf(board, ok);
}

} // namespace

BillBoard* BillBoard::create(Mode mode)
{
    auto* board = new BillBoard();
    return finish(board, board->init(), mode);
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode)
{
    auto* board = new BillBoard();
    return finish(board, board->initWithFile(filename), mode);
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode)
{
    auto* board = new BillBoard();
    return finish(board, board->initWithFile(filename, rect), mode);
}

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode)
{
    auto* board = new BillBoard();
    return finish(board, board->initWithTexture(texture), mode);
}

} // namespace cc
