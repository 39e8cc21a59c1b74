/*
 * Draws a sprite turned toward the camera. The create functions share finish, which sets the mode
 * and passes on whether init succeeded. At draw time the node's transform is rebuilt by
 * facingTransform and handed to Sprite::draw, so the node's own transform is left as it was.
 */
#include "3d/BillBoard.h"

#include "2d/Camera.h"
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

Mat4 BillBoard::facingTransform(const Mat4& transform, const Node* camera) const
{
    if (!camera)
        return transform;
    // The node's position in the world: its transform at the anchor point.
    const Vec2 anchor = getAnchorPointInPoints();
    Vec3 position;
    transform.transformPoint(Vec3(anchor.x, anchor.y, 0), &position);
    auto column = [](const Mat4& m, int c) { return Vec3(m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]); };
    // Column lengths give the scale along each axis without the node's turn; a mirroring
    // (negative) scale comes out positive.
    const Vec3 scale(column(transform, 0).length(), column(transform, 1).length(), column(transform, 2).length());

    const Mat4 eye = camera->getNodeToWorldTransform();
    const Vec3 eyePosition(eye.m[12], eye.m[13], eye.m[14]);
    Vec3 up = column(eye, 1).getNormalized();
    // Toward the eye, or along the camera's own z axis, which gives every board in that mode the
    // same turn.
    Vec3 z = _mode == Mode::VIEW_POINT_ORIENTED ? eyePosition - position : column(eye, 2);
    if (z.length() <= 0.0f)
        return transform;
    z.normalize();
    Vec3 x = Vec3::cross(up, z);
    // The cross product vanishes when the board lies straight along the camera's up direction from
    // the eye; the camera's x axis then stands in.
    if (x.length() <= 1e-6f)
        x = column(eye, 0);
    x.normalize();
    up = Vec3::cross(z, x);

    Mat4 facing;
    const Vec3 axes[3] = {x * scale.x, up * scale.y, z * scale.z};
    for (int c = 0; c < 3; ++c) {
        facing.m[c * 4] = axes[c].x;
        facing.m[c * 4 + 1] = axes[c].y;
        facing.m[c * 4 + 2] = axes[c].z;
        facing.m[c * 4 + 3] = 0.0f;
    }
    facing.m[12] = position.x;
    facing.m[13] = position.y;
    facing.m[14] = position.z;
    facing.m[15] = 1.0f;
    Mat4 unanchor;
    // Applied first: the anchor moves to the origin, so the turn and scale pivot on it and it
    // lands exactly on position.
    Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &unanchor);
    return facing * unanchor;
}

void BillBoard::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        camera = Camera::getDefaultCamera();
    Sprite::draw(renderer, facingTransform(transform, camera), flags);
}

} // namespace cc
