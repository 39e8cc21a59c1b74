/*
 * Turns pictures into run-length masks kept by id, and draws the masks of all pieces not chosen
 * into one alpha texture. Adding pieces encodes the first channel of each picture; a texture
 * request unites the rectangles of the chosen pieces, decodes the other masks that meet this area
 * into a byte buffer and adds them up there. Encoder and decoder share one test for which values
 * carry a count, and must change together. Pieces have to be added before a request that should
 * see them, as it reads only what is stored at that moment.
 */
#include "BorderImage.h"

#include <algorithm>
#include <string>

#include "renderer/Image.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Texture2D.h"

namespace {

// The two values that are followed by a count byte. A literal can never be 0 or 255, which is how
// the decoder tells the two token forms apart.
bool isRunValue(uint8_t value) { return value == 0 || value == 255; }

} // namespace

std::vector<uint8_t> BorderImage::encodeMask(const unsigned char* pixels, size_t length)
{
    // First-channel values 0, 0, 0, 128, 255 become the tokens 0, 3, 128, 255, 1: a run of three,
    // a literal, and a run of one, which still needs its count.
    std::vector<uint8_t> tokens;
    if (!pixels)
        return tokens;
    // Room for the worst case of two tokens a pixel, as when 0 and 255 alternate: 16 bytes are 4
    // pixels and reserve 8.
    tokens.reserve((length + 3) / 4 * 2);
    uint8_t runValue = 0;
    unsigned int runCount = 0;
    auto closeRun = [&] {
        // Does nothing when no run is open, so neighbouring literals put no empty run between
        // them.
        if (runCount) {
            tokens.push_back(runValue);
            tokens.push_back(static_cast<uint8_t>(runCount));
            runCount = 0;
        }
    };
    for (size_t i = 0; i < length; i += 4) {
        const uint8_t value = pixels[i];
        if (!isRunValue(value)) {
            closeRun();
            tokens.push_back(value);
            continue;
        }
        // A count has to fit one byte, so a long run is split: 300 pixels of 255 are written as
        // 255, 255, 255, 45.
        if (runCount && (value != runValue || runCount == 255))
            closeRun();
        runValue = value;
        ++runCount;
    }
    // A run still open at the last pixel has been counted but not written; without this call it
    // would be lost.
    closeRun();
    tokens.shrink_to_fit();
    return tokens;
}

bool BorderImage::addPieceImage(const std::vector<PieceInfo>& pieces)
{
    if (pieces.empty())
        return false;
    for (const PieceInfo& info : pieces) {
        // A picture that does not load is logged with the piece that named it.
        const std::string namedBy = "BorderImage:addPieceImage, piece " + std::to_string(info.id);
        cc::ImageNamedBy naming(namedBy);
        cc::Image image;
        image.initWithImageFile(info.path);
        PieceMask piece;
        piece.mask = encodeMask(image.getData(), static_cast<size_t>(image.getDataLen()));
        piece.rect = cc::Rect(info.pos.x, info.pos.y, static_cast<float>(image.getWidth()),
                              static_cast<float>(image.getHeight()));
        piece.id = info.id;
        _pieces[info.id] = std::move(piece);
    }
    return true;
}

const PieceMask* BorderImage::getPiece(int32_t id) const
{
    // The pointer leads into the map. It stays valid while other ids are added, but adding the
    // same id again changes the piece behind it.
    auto found = _pieces.find(id);
    return found == _pieces.end() ? nullptr : &found->second;
}

void BorderImage::addMaskPixel(unsigned char* buffer, const cc::Rect& rect, int x, int y, uint8_t value)
{
    if (value == 0)
        return;
    // The far edges are exclusive: an origin of 10 and a width of 4 take x from 10 to 13.
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (fx < rect.origin.x || fx >= rect.origin.x + rect.size.width || fy < rect.origin.y ||
        fy >= rect.origin.y + rect.size.height)
        return;
    // Row by row from the rectangle's origin: in a 4 x 3 rectangle at (10, 20), cell (12, 21) has
    // index 2 + 1 x 4 = 6.
    const auto index = static_cast<size_t>((fx - rect.origin.x) + (fy - rect.origin.y) * rect.size.width);
    unsigned char& cell = buffer[index];
    cell = static_cast<unsigned char>(std::min(255, cell + value));
}

void BorderImage::composePieceMasks(const std::set<int32_t>& others, unsigned char* buffer,
                                    const cc::Rect& rect) const
{
    for (int32_t id : others) {
        const PieceMask* piece = getPiece(id);
        if (!piece || !piece->rect.intersectsRect(rect))
            continue;
        const int left = static_cast<int>(piece->rect.origin.x);
        const int right = static_cast<int>(piece->rect.origin.x + piece->rect.size.width);
        int x = left;
        // Masks are stored from the picture's top row, while y grows upward in the buffer, so
        // decoding starts at the highest row and counts down.
        int y = static_cast<int>(piece->rect.origin.y + piece->rect.size.height) - 1;
        const std::vector<uint8_t>& mask = piece->mask;
        for (size_t i = 0; i < mask.size();) {
            const uint8_t value = mask[i];
            unsigned int count = 1;
            if (isRunValue(value)) {
                // A run value without its count ends this mask rather than reading past the end.
                if (i + 1 >= mask.size())
                    break;
                count = mask[i + 1];
                i += 2;
            } else {
                i += 1;
            }
            for (; count > 0; --count) {
                // The wrap is made just before a pixel is placed, so a run may cross rows: with
                // three pixels a row, a run of 5 fills one row and two pixels of the row below.
                // Zeros change no cell but still move x along.
                if (x >= right) {
                    --y;
                    x = left;
                }
                addMaskPixel(buffer, rect, x, y, value);
                ++x;
            }
        }
    }
}

void BorderImage::getTexture(const std::vector<int>& ids, const TextureCallback& callback)
{
    if (!callback)
        return;
    std::set<int32_t> others;
    for (const auto& entry : _pieces)
        others.insert(entry.first);

    cc::Rect rect;
    // Without chosen ids there is no area to fill; the other pieces are dropped and the buffer
    // stays empty.
    if (ids.empty())
        others.clear();
    for (int id : ids) {
        // A width of 0 means that no rectangle has been taken yet. Uniting with the initial zero
        // rectangle would stretch the area to (0, 0).
        if (const PieceMask* piece = getPiece(id))
            rect = rect.size.width == 0 ? piece->rect : rect.unionWithRect(piece->rect);
        others.erase(id);
    }

    const int width = static_cast<int>(rect.size.width);
    const int height = static_cast<int>(rect.size.height);
    std::vector<unsigned char> buffer(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (!others.empty())
        composePieceMasks(others, buffer.data(), rect);

    auto* texture = new cc::Texture2D();
    // Alpha alone draws as white at that alpha, premultiplied (the colour
    // is the alpha), as the engine's alpha-only textures do: the texture
    // says so, and sprites blend it accordingly.
    bool made = false;
    if (!buffer.empty()) {
        std::vector<unsigned char> white(buffer.size() * 4);
        for (size_t i = 0; i < buffer.size(); ++i)
            std::fill_n(white.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, buffer[i]);
        cc::Image image;
        made = image.initWithRawData(white.data(), static_cast<ssize_t>(white.size()), width, height, 8, true) &&
               texture->initWithImage(&image, cc::Texture2D::PixelFormat::A8);
    }
    // Reached for an empty buffer as well as for a failed image, so the callback still gets a
    // texture object.
    if (!made)
        texture->initWithData(buffer.data(), static_cast<ssize_t>(buffer.size()), cc::Texture2D::PixelFormat::A8, width,
                              height, rect.size);
    callback(texture, rect.origin.x, rect.origin.y);
}
