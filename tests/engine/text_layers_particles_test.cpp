// Engine behaviour of labels, layers, menus and particle systems that the
// scripts cannot reach directly: font files parsed, line breaking, atlas
// capacities, switching, and particles over fixed time steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "2d/DeprecatedLabels.h"
#include "2d/Label.h"
#include "2d/LabelAtlas.h"
#include "2d/Layer.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleExamples.h"
#include "2d/ParticleSystem.h"
#include "renderer/Texture2D.h"
#include "temp_folder.h"

using namespace cc;

namespace {

// Builds a texture whose pixels are all zero, at four bytes per RGBA pixel, so an 8 x 8 one takes
// 256 bytes. It is autoreleased: a test must not release it, and one that needs it past the
// current pool has to retain it.
Texture2D* blankTexture(int width, int height)
{
    auto* texture = new Texture2D();
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 0);
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, width,
                          height, Size(static_cast<float>(width), static_cast<float>(height)));
    texture->autorelease();
    return texture;
}

// Parses a font description written on the spot, first through the configuration alone and then
// through a label, so that a wrong width can be told apart from a wrong parse.
TEST(BitmapFont, ParsesCommonCharactersAndKerning)
{
    TempFolder folder;
    // The lines end in CRLF and the page name holds a space, so neither a stray carriage return
    // nor a split at spaces may spoil a value.
    folder.write("f.fnt", "info size=16\r\ncommon lineHeight=20 base=16\r\npage id=0 file=\"f page.png\"\r\n"
                          "char id=97 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=9\r\n"
                          "kerning first=97 second=97 amount=-2\r\n");
    folder.write("empty.fnt", "info size=16\nchar id=97 xadvance=9\n");
    auto config = BMFontConfiguration::load(folder.file("f.fnt"));
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->lineHeight, 20);
    EXPECT_EQ(config->fontSize, 16);
    EXPECT_EQ(config->atlasName, folder.path() + "/f page.png") << "quoted names keep their spaces";
    ASSERT_EQ(config->glyphs.count(97), 1u);
    EXPECT_EQ(config->glyphs.at(97).xAdvance, 9);
    EXPECT_EQ(config->glyphs.at(97).rect.size.height, 4);
    EXPECT_EQ(config->kerning.at({97, 97}), -2);
    EXPECT_EQ(BMFontConfiguration::load(folder.file("empty.fnt")), nullptr) << "no common line";
    EXPECT_EQ(BMFontConfiguration::load(folder.file("none.fnt")), nullptr);

    Label* label = Label::createWithBMFont(folder.file("f.fnt"), "aaa");
    ASSERT_NE(label, nullptr);
    // Three advances of 9 less two kerning pairs of 2: 27 - 4 = 23. Kerning counts between
    // neighbours, so three letters have two pairs.
    EXPECT_EQ(label->getContentSize().width, 9 * 3 - 2 * 2);
    // The parsed fonts are cached outside the label, and this one belongs to a temporary folder
    // that no other test should meet.
    BMFontConfiguration::purgeCache();
}

TEST(LabelLines, WordsBreakAtSpacesAndLongWordsInside)
{
    // The character map has 10 x 10 cells starting at code 32, the space, so each character
    // advances 10 px. Only the advances matter here, which is why a blank 8 x 8 texture is enough.
    Label* label = Label::createWithCharMap(blankTexture(8, 8), 10, 10, 32);
    ASSERT_NE(label, nullptr);
    // 45 leaves room for four characters (40 px) but not for five (50 px).
    label->setMaxLineWidth(45);
    label->setString("aa bb ccccccc");
    // "aa bb" (50 px) does not fit: "aa", "bb", then the 70 px word cut at 40.
    EXPECT_EQ(label->getStringNumLines(), 4);
    // The widest line is the first piece of the cut word, four letters of 10 px; the height is
    // four lines of 10 px.
    EXPECT_EQ(label->getContentSize().width, 40);
    EXPECT_EQ(label->getContentSize().height, 40);
    // Now a line may end inside a word, so the 13 characters fill up in order without looking for
    // spaces.
    label->setLineBreakWithoutSpace(true);
    EXPECT_EQ(label->getStringNumLines(), 4) << "aa b / b cc / cccc / c";
    // Zero lifts the limit, and the text returns to one line of 13 x 10 px.
    label->setMaxLineWidth(0);
    label->setDimensions(0, 0);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(label->getContentSize().width, 130);
    // Places are indexed by character, spaces included: index 2 is the space after "aa" and index
    // 3 the first "b", at 3 x 10.
    const auto& places = label->getLetterPlaces();
    EXPECT_FALSE(places[2].visible) << "a space has no letter";
    EXPECT_EQ(places[3].x, 30);
}

TEST(LabelAtlasText, QuadsAndSizeFollowTheTextAndTheAtlasGrows)
{
    LabelAtlas* label = LabelAtlas::create();
    // Cells of 2 x 4 px in a 20 x 4 texture give ten glyphs, counted from '0'. The atlas starts
    // with room for just the two characters given.
    ASSERT_TRUE(label->initWithString("12", blankTexture(20, 4), 2, 4, '0'));
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 2);
    label->setString("123456");
    EXPECT_EQ(label->getQuadsToDraw(), 6);
    // Checked as a lower bound, because the atlas may grow by more than the text needs.
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 6);
    EXPECT_EQ(label->getContentSize().width, 12);
    // The cast types the null as a Texture2D pointer, so this is the same call as above but
    // without a texture.
    EXPECT_FALSE(label->initWithString("1", static_cast<Texture2D*>(nullptr), 2, 4, '0'));
}

TEST(Multiplex, ReleasingTheShownLayerKeepsTheIndexOfTheNextOne)
{
    Vector<Layer*> layers;
    for (int i = 0; i < 3; ++i)
        layers.pushBack(Layer::create());
    // Taken before any switch, since releasing a layer shifts the indexes of those behind it.
    Layer* first = layers.at(0);
    Layer* last = layers.at(2);
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    multiplex->switchTo(1);
    // Releases layer 1 and shows layer 0, leaving the first and last layers; the shown index stays
    // 0.
    multiplex->switchToAndReleaseMe(0);
    EXPECT_EQ(multiplex->getLayers().size(), 2);
    EXPECT_EQ(multiplex->getEnabledLayer(), 0);
    EXPECT_EQ(first->getParent(), multiplex);
    // The argument counts in the list as it is before the release. Index 1 is the last layer, and
    // once layer 0 is gone it sits at index 0, which getEnabledLayer must report.
    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(multiplex->getLayers().size(), 1);
    EXPECT_EQ(multiplex->getEnabledLayer(), 0);
    EXPECT_EQ(last->getParent(), multiplex);
}

TEST(ParticleBatch, CapacityDefaultsTo500)
{
    Texture2D* texture = blankTexture(4, 4);
    EXPECT_EQ(ParticleBatchNode::createWithTexture(texture)->getTextureAtlas()->getCapacity(), 500);
    EXPECT_EQ(ParticleBatchNode::createWithTexture(texture, 7)->getTextureAtlas()->getCapacity(), 7);
    // Without a texture no node is made, so callers have to check the result.
    EXPECT_EQ(ParticleBatchNode::createWithTexture(nullptr), nullptr);
}

TEST(ParticleEmission, FixedStepsEmitAtTheRateAndAgeOut)
{
    // A limit of 100 stays well above the 20 particles expected at once, so the counts below
    // depend on rate and life alone.
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(100);
    ASSERT_NE(system, nullptr);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setLife(1.0f);
    system->setEmissionRate(20.0f);
    for (int i = 0; i < 25; ++i)
        system->update(0.02f); // half a second
    // 25 steps of 0.02 s at 20 per second make 10. The tolerance of one allows for rounding in the
    // summed time steps.
    EXPECT_NEAR(system->getParticleCount(), 10, 1);
    // Two more seconds are twice the life, so the earliest particles have died and births balance
    // deaths.
    for (int i = 0; i < 100; ++i)
        system->update(0.02f);
    EXPECT_NEAR(system->getParticleCount(), 20, 1) << "steady state: rate times life";
    system->stopSystem();
    // 60 steps are 1.2 s, longer than the life of 1 s, so even a particle born just before the
    // stop is gone.
    for (int i = 0; i < 60; ++i)
        system->update(0.02f);
    EXPECT_EQ(system->getParticleCount(), 0u);

    system->setTotalParticles(300);
    EXPECT_EQ(system->getParticleData().getMaxCount(), 300u) << "a bigger store";
    EXPECT_TRUE(system->isActive()) << "restarted";
    // A negative total is refused and the 300 set before remains.
    system->setTotalParticles(-5);
    EXPECT_EQ(system->getTotalParticles(), 300);
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(0), nullptr);
}

TEST(ParticleEmission, ARadiusModeParticleCirclesTheSource)
{
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    system->setEmitterMode(ParticleSystem::Mode::RADIUS);
    system->setStartRadius(10.0f);
    // This constant ties the end radius to the start radius, so the distance stays 10 while the
    // angle may change.
    system->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    system->setLife(5.0f);
    // Adds the particle directly instead of waiting for the emission rate to produce one.
    system->addParticles(1);
    system->update(0.5f);
    const ParticleData& data = system->getParticleData();
    // The angle is left open, so the test checks the distance from the origin, with a small
    // tolerance for float trigonometry.
    EXPECT_NEAR(std::hypot(data.posx[0], data.posy[0]), 10.0f, 1e-3f);
}

TEST(DeprecatedLabel, SystemFontLabelFollowsItsDefinition)
{
    LabelTTF* label = LabelTTF::create("Hello", "Arial", 20);
    ASSERT_NE(label, nullptr);
    // Kept as a reference, because the real width depends on the font that gets loaded.
    const float width = label->getContentSize().width;
    EXPECT_GT(width, 0);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    label->setFontSize(40);
    // Twice the font size should nearly double the width; 1.8 leaves room for rounding of glyph
    // advances.
    EXPECT_GT(label->getContentSize().width, 1.8f * width);
    label->enableStroke(Color3B::RED, 2);
    // The stroke is passed on to the inner label as its outline effect, and disabling it must
    // bring the plain effect back.
    EXPECT_EQ(label->getLabel()->getLabelEffectType(), LabelEffect::OUTLINE);
    label->disableStroke();
    EXPECT_EQ(label->getLabel()->getLabelEffectType(), LabelEffect::NORMAL);
}

} // namespace
