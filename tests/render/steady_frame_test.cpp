// The renderer's steady state on the real context: a scene of moving sprites
// (loose and in a batch node) draws frame after frame without allocating and
// without reading GL state back, with a number of state changes that does
// not grow with the sprites; the state cache skips what is already set and
// forgets what GL drops; a batch node draws its sprites from its atlas,
// rewriting the quads that changed; a queued command's owner is held once,
// until its render ends.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "2d/SpriteBatchNode.h"
#include "2d/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Ref.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include "render_support.h"

// Allocations and GL state reads of the whole program, counted while a test
// asks (operator new replaced; the GL 1.1 state reads interposed).
namespace counting {
std::atomic<bool> on{false};
std::atomic<long> allocations{0};
std::atomic<long> stateReads{0};
} // namespace counting

void* operator new(std::size_t size)
{
    if (counting::on.load(std::memory_order_relaxed))
        counting::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms too (temporary buffers use them): every form that the
// replaced deletes free must come from malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting::on.load(std::memory_order_relaxed))
        counting::allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

template <class Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void countRead()
{
    if (counting::on.load(std::memory_order_relaxed))
        counting::stateReads.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" {
void glGetIntegerv(GLenum name, GLint* values)
{
    countRead();
    static auto real = next<void (*)(GLenum, GLint*)>("glGetIntegerv");
    real(name, values);
}
void glGetBooleanv(GLenum name, GLboolean* values)
{
    countRead();
    static auto real = next<void (*)(GLenum, GLboolean*)>("glGetBooleanv");
    real(name, values);
}
void glGetFloatv(GLenum name, GLfloat* values)
{
    countRead();
    static auto real = next<void (*)(GLenum, GLfloat*)>("glGetFloatv");
    real(name, values);
}
GLboolean glIsEnabled(GLenum capability)
{
    countRead();
    static auto real = next<GLboolean (*)(GLenum)>("glIsEnabled");
    return real(capability);
}
}

namespace {

using namespace cc;

struct Counted {
    long allocations;
    long stateReads;
    uint64_t stateCalls;
};

template <class Fn>
Counted counted(Fn&& fn)
{
    counting::allocations = 0;
    counting::stateReads = 0;
    GL::resetStateCalls();
    counting::on = true;
    fn();
    counting::on = false;
    return {counting::allocations.load(), counting::stateReads.load(), GL::getStateCalls()};
}

class SteadyFrame : public Render {
protected:
    // count sprites of 2 x 2 pixels, half loose in the scene and half in a
    // batch node, all of one texture; each frame moves every one.
    void build(int count)
    {
        texture = makeTexture({{kRed, kRed}, {kRed, kRed}});
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 4);
        scene->addChild(batch);
        for (int i = 0; i < count; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            (i % 2 ? static_cast<Node*>(batch) : static_cast<Node*>(scene))->addChild(sprite);
            sprites.push_back(sprite);
        }
    }
    void moveAndDraw(int step)
    {
        for (size_t i = 0; i < sprites.size(); ++i)
            sprites[i]->setPosition(static_cast<float>(1 + (i * 7 + static_cast<size_t>(step)) % 90),
                                    static_cast<float>(1 + (i * 3 + static_cast<size_t>(step)) % 60));
        frame();
    }

    Texture2D* texture = nullptr;
    std::vector<Sprite*> sprites;
};

TEST_F(SteadyFrame, MovingSpritesAllocateNothingAndReadNoStateOnceWarm)
{
    build(400);
    for (int step = 0; step < 5; ++step)
        moveAndDraw(step);
    const Counted c = counted([&] {
        for (int step = 5; step < 15; ++step)
            moveAndDraw(step);
    });
    EXPECT_EQ(c.allocations, 0) << "allocations in 10 steady frames";
    EXPECT_EQ(c.stateReads, 0) << "GL state reads in 10 steady frames";
    // Still drawn where they were moved: the last step's first two sprites
    // (one loose, one batched) in red, a spot no sprite reaches in blue.
    expectPixels({{1 + 14 % 90, 1 + 14 % 60, kRed}, {1 + (7 + 14) % 90, 1 + (3 + 14) % 60, kRed}, {95, 63, kBlue}});
}

TEST_F(SteadyFrame, StateChangesOfAFrameDoNotGrowWithTheSprites)
{
    std::vector<uint64_t> calls;
    for (int count : {4, 400}) {
        scene = Scene::create();
        director->replaceScene(scene);
        sprites.clear();
        build(count);
        for (int step = 0; step < 3; ++step)
            moveAndDraw(step);
        calls.push_back(counted([&] { moveAndDraw(3); }).stateCalls);
    }
    EXPECT_GT(calls[0], 0u);
    EXPECT_EQ(calls[0], calls[1]) << "GL state calls of a frame of 4 and of 400 sprites";
}

TEST_F(SteadyFrame, TheStateCacheSkipsWhatIsSetAndForgetsWhatGLDrops)
{
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    GL::CachedPass pass; // as the renderer runs its commands
    struct Step {
        const char* what;
        std::function<void()> call;
        uint64_t calls; // GL calls the step makes
    };
    const Step steps[] = {
        {"bind on unit 0", [&] { GL::bindTexture2D(textures[0]); }, 2}, // the unit, the texture
        {"the same again", [&] { GL::bindTexture2D(textures[0]); }, 0},
        {"another texture", [&] { GL::bindTexture2D(textures[1]); }, 1},
        {"unit 1, then unit 0's again", [&] { GL::bindTexture2DN(1, textures[0]); GL::bindTexture2D(textures[1]); }, 3},
        {"deleted while bound, then bound anew", [&] { GL::deleteTexture(textures[1]); GL::bindTexture2D(textures[1]); }, 1},
        {"blend on", [&] { GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }, 2},
        {"blend the same", [&] { GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }, 0},
        {"blend off (one, zero)", [&] { GL::blendFunc(GL_ONE, GL_ZERO); }, 1},
        {"blend on with the factors kept", [&] { GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }, 1},
        {"attributes 0 and 2", [&] { GL::enableVertexAttribs(0b101); }, 16},
        {"attributes 0 and 1", [&] { GL::enableVertexAttribs(0b011); }, 2},
        {"depth test twice", [&] { GL::setEnabled(GL_DEPTH_TEST, true); GL::setEnabled(GL_DEPTH_TEST, true); }, 1},
        {"after invalidate, set anew", [&] { GL::invalidateStateCache(); GL::setEnabled(GL_DEPTH_TEST, true); }, 1},
    };
    for (const Step& step : steps) {
        GL::resetStateCalls();
        step.call();
        EXPECT_EQ(GL::getStateCalls(), step.calls) << step.what;
    }
    // What the cache set is what GL holds.
    GLint bound = -1, active = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(bound), textures[1]);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GL::setEnabled(GL_DEPTH_TEST, false);
    GL::deleteTexture(textures[0]);
    GL::deleteTexture(textures[1]);
}

// Outside a pass any code may have called GL: the cache trusts nothing it
// recorded, whatever was called behind its back.
TEST_F(SteadyFrame, OutsideAPassTheCacheTrustsNothing)
{
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    struct Step {
        const char* what;
        std::function<void()> call;
        uint64_t calls; // GL calls the cache makes
    };
    const Step steps[] = {
        {"the same program twice", [] { GL::useProgram(0); GL::useProgram(0); }, 2},
        {"depth test on twice", [] { GL::setEnabled(GL_DEPTH_TEST, true); GL::setEnabled(GL_DEPTH_TEST, true); }, 2},
        {"the same buffer twice", [&] { GL::bindBuffer(GL_ARRAY_BUFFER, buffers[0]); GL::bindBuffer(GL_ARRAY_BUFFER, buffers[0]); }, 2},
    };
    for (const Step& step : steps) {
        GL::resetStateCalls();
        step.call();
        EXPECT_EQ(GL::getStateCalls(), step.calls) << step.what;
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GL::setEnabled(GL_DEPTH_TEST, false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // The binding asked for is GL's, after a raw bind the cache never saw.
    const struct {
        const char* what;
        GLuint raw;
    } bindings[] = {{"a raw bind", buffers[1]}, {"a raw unbind", 0}, {"a raw bind again", buffers[0]}};
    for (const auto& b : bindings) {
        GL::bindBuffer(GL_ARRAY_BUFFER, b.raw == buffers[0] ? buffers[1] : buffers[0]);
        glBindBuffer(GL_ARRAY_BUFFER, b.raw);
        EXPECT_EQ(GL::getBoundBuffer(GL_ARRAY_BUFFER), b.raw) << b.what;
    }
    // Inside a pass the cache answers what it set, without asking GL.
    {
        GL::CachedPass pass;
        GL::bindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        GLuint answered = 0;
        const Counted c = counted([&] { answered = GL::getBoundBuffer(GL_ARRAY_BUFFER); });
        EXPECT_EQ(answered, buffers[1]);
        EXPECT_EQ(c.stateReads, 0);
    }
    GL::deleteBuffer(buffers[0]);
    GL::deleteBuffer(buffers[1]);
}

// A node whose command's function calls GL itself, behind the cache.
class RawGLNode : public Node {
public:
    static RawGLNode* create()
    {
        auto* node = new RawGLNode();
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        _command.init(_globalZOrder);
        _command.func = [] {
            glUseProgram(0);
            glBindTexture(GL_TEXTURE_2D, 0);
            for (GLuint i = 0; i < 3; ++i)
                glDisableVertexAttribArray(i);
            glDisable(GL_BLEND);
        };
        renderer->addCommand(&_command, this);
    }

private:
    CustomCommand _command;
};

// A node that runs a function from its draw and says when it goes.
class Watched : public Node {
public:
    static Watched* create(bool* gone)
    {
        auto* node = new Watched(gone);
        node->autorelease();
        return node;
    }
    ~Watched() override { *_gone = true; }
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        if (onDraw)
            onDraw();
    }
    std::function<void()> onDraw;

private:
    explicit Watched(bool* gone) : _gone(gone) {}
    bool* _gone;
};

// A draw that lets go of the node's last holder (here the director's
// notification node is replaced): the node lives until its visit is over,
// its children after its draw still visited.
TEST_F(SteadyFrame, ANodeReleasedByItsOwnDrawFinishesItsVisit)
{
    bool parentGone = false, childGone = false, parentGoneAtChildDraw = true;
    int childDraws = 0;
    Watched* parent = Watched::create(&parentGone);
    Watched* child = Watched::create(&childGone);
    child->retain(); // looked at after its parent went
    parent->addChild(child, 1); // visited after the parent's draw
    parent->onDraw = [&] { director->setNotificationNode(nullptr); };
    child->onDraw = [&] {
        ++childDraws;
        parentGoneAtChildDraw = parentGone;
    };
    director->setNotificationNode(parent);
    PoolManager::getInstance()->getCurrentPool()->clear(); // the director holds the parent alone
    frame();
    EXPECT_EQ(childDraws, 1);
    EXPECT_FALSE(parentGoneAtChildDraw) << "the parent went during its own visit";
    EXPECT_TRUE(parentGone) << "let go once its visit was over";
    EXPECT_EQ(director->getNotificationNode(), nullptr);
    EXPECT_FALSE(childGone);
    child->release();
    EXPECT_TRUE(childGone);
}

TEST_F(SteadyFrame, SpritesAfterACommandThatCallsGLItselfStillDraw)
{
    Texture2D* red = makeTexture({{kRed}});
    Sprite* before = Sprite::createWithTexture(red);
    Sprite* after = Sprite::createWithTexture(red);
    before->setScale(8);
    after->setScale(8);
    before->setPosition(10, 10);
    after->setPosition(40, 10);
    scene->addChild(before);
    scene->addChild(RawGLNode::create());
    scene->addChild(after);
    for (int i = 0; i < 2; ++i) {
        frame();
        expectPixels({{10, 10, kRed}, {40, 10, kRed}, {25, 10, kBlue}});
    }
}

TEST_F(SteadyFrame, ABatchNodeDrawsItsSpritesFromItsAtlas)
{
    Texture2D* atlas = makeTexture({{kRed, kGreen}, {kWhite, kWhite}});
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(atlas);
    batch->setPosition(10, 0); // the batch's own move reaches every sprite
    scene->addChild(batch);
    Sprite* red = Sprite::createWithTexture(atlas, Rect(0, 0, 1, 1));
    Sprite* green = Sprite::createWithTexture(atlas, Rect(1, 0, 1, 1));
    Sprite* child = Sprite::createWithTexture(atlas, Rect(0, 1, 1, 1)); // white, under green
    for (Sprite* s : {red, green})
        s->setScale(8);
    red->setPosition(10, 10);
    green->setPosition(30, 10);
    child->setPosition(0.5f, 1.5f); // in green's space: just above it
    green->addChild(child);
    batch->addChild(red);
    batch->addChild(green);
    director->getRenderer()->resetDrawCalls();
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawCalls(), 1u);
    expectPixels({{20, 10, kRed}, {40, 10, kGreen}, {40, 18, kWhite}, {30, 30, kBlue}});

    struct Case {
        const char* what;
        std::function<void()> change;
        std::initializer_list<Expected> seen;
    };
    const Case cases[] = {
        {"a sprite moves, the other stays",
         [&] { red->setPosition(10, 40); },
         {{20, 40, kRed}, {20, 10, kBlue}, {40, 10, kGreen}}},
        {"a parent sprite moves its child",
         [&] { green->setPosition(60, 30); },
         {{70, 30, kGreen}, {70, 38, kWhite}, {40, 18, kBlue}}},
        {"a hidden parent hides its child",
         [&] { green->setVisible(false); },
         {{70, 30, kBlue}, {70, 38, kBlue}, {20, 40, kRed}}},
        {"shown again as it was",
         [&] { green->setVisible(true); },
         {{70, 30, kGreen}, {70, 38, kWhite}}},
        {"a changed frame",
         [&] { red->setTextureRect(Rect(1, 0, 1, 1)); },
         {{20, 40, kGreen}}},
        {"a sprite leaves the batch, the rest keep their places",
         [&] { batch->removeChild(red, true); },
         {{20, 40, kBlue}, {70, 30, kGreen}, {70, 38, kWhite}}},
        {"the batch moves",
         [&] { batch->setPosition(0, 0); },
         {{60, 30, kGreen}, {70, 30, kBlue}}},
    };
    for (const Case& c : cases) {
        c.change();
        frame();
        for (const Expected& e : c.seen)
            EXPECT_EQ(readPixel(e.x, e.y), e.colour) << c.what << ", at " << e.x << ", " << e.y;
    }
}

TEST_F(SteadyFrame, AQueuedCommandsOwnerIsHeldOnceUntilItsRenderEnds)
{
    Renderer* renderer = director->getRenderer();
    Node* owner = Node::create();
    owner->retain();
    const unsigned int before = owner->getReferenceCount();
    const size_t pooled = PoolManager::getInstance()->getCurrentPool()->size();
    CustomCommand command;
    int ran = 0;
    unsigned int heldWhileRunning = 0;
    command.init(0);
    command.func = [&] {
        ++ran;
        heldWhileRunning = owner->getReferenceCount();
    };
    renderer->addCommand(&command, owner);
    EXPECT_EQ(owner->getReferenceCount(), before + 1);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->size(), pooled) << "nothing autoreleased";
    renderer->render();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(heldWhileRunning, before + 1);
    EXPECT_EQ(owner->getReferenceCount(), before);
    // Dropped without running: let go as well.
    renderer->addCommand(&command, owner);
    renderer->clean();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(owner->getReferenceCount(), before);
    owner->release();
}

// A scene whose frames also call a listener of the director's after-draw
// event (as a game finishing each frame does) allocates nothing either.
TEST_F(SteadyFrame, ADirectorEventListenerAllocatesNothingOnceWarm)
{
    build(40);
    int calls = 0;
    auto* listener = EventListenerCustom::create(Director::EVENT_AFTER_DRAW, [&](EventCustom*) { ++calls; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    for (int step = 0; step < 5; ++step)
        moveAndDraw(step);
    const Counted c = counted([&] {
        for (int step = 5; step < 15; ++step)
            moveAndDraw(step);
    });
    director->getEventDispatcher()->removeEventListener(listener);
    EXPECT_EQ(c.allocations, 0) << "allocations in 10 steady frames";
    EXPECT_EQ(calls, 15);
}

} // namespace
