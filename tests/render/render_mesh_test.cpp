// 3D sprites drawn by the director on the real headless GL context and read
// back with glReadPixels: textured models, culling, depth, queues, lights
// and material render states.
#include <cmath>
#include <functional>
#include <sstream>

#include "2d/Light.h"
#include "3d/Sprite3D.h"
#include "platform/FileUtils.h"
#include "render_3d_fixture.h"
#include "renderer/Material.h"
#include "temp_folder.h"

namespace {

// Each test writes a small model into a TempFolder, loads it through Sprite3D::create, adds it to
// the fixture's scene, runs frame() and checks single pixels against known colours. A cube with
// one colour per face tells which face won at the centre, so culling, depth, queue order and
// material render states can all be judged by reading one point. A smooth white sphere serves the
// light test, which compares a point on its left with one on its right. State set on a sprite
// lasts from one case to the next, so each loop sets again whatever its cases vary.
class RenderMesh : public RenderFrame {};

// The faces of the cube model in file order, each one texel of cube.png.
struct Face {
    const char* name;
    // For +x, u = (0, 0, -1) and v = (0, 1, 0) give u x v = (1, 0, 0). A pair in the other order
    // would turn the face's winding inward, and back face culling would drop it.
    Vec3 normal, u, v;  // u x v = normal: corners counter-clockwise from outside
    Pixel colour;
};
// The order matters: a face's index picks its texel and its normal in writeCube, and the tests
// without a depth test rely on +z coming first and -z last.
const Face kFaces[] = {
    {"+z", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, kRed},
    {"+x", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, kGreen},
    {"-x", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, kYellow},
    {"+y", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, kCyan},
    {"-y", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, kWhite},
    {"-z", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, kMagenta},
};

// cube.obj: a cube from -1 to 1 whose faces show the colours of kFaces
// (each face's corners take the middle of its texel), with its material.
void writeCube(const TempFolder& folder)
{
    std::ostringstream obj;
    obj << "mtllib cube.mtl\n";
    const int faces = static_cast<int>(std::size(kFaces));
    std::vector<Pixel> texels;
    for (int f = 0; f < faces; ++f) {
        const Face& face = kFaces[f];
        texels.push_back(face.colour);
        for (int corner = 0; corner < 4; ++corner) {
            // The corners run (-1,-1), (1,-1), (1,1), (-1,1) in u and v, so +z gets (-1,-1,1),
            // (1,-1,1), (1,1,1), (-1,1,1).
            const float su = corner == 1 || corner == 2 ? 1.0f : -1.0f;
            const float sv = corner >= 2 ? 1.0f : -1.0f;
            const Vec3 p = face.normal + face.u * su + face.v * sv;
            obj << "v " << p.x << " " << p.y << " " << p.z << "\n";
        }
        // One texture coordinate serves the whole face. With six faces, f = 1 gives 1.5 / 6 =
        // 0.25, the middle of the second texel, where filtering takes in no neighbouring colour.
        obj << "vt " << (f + 0.5f) / faces << " 0.5\n";
        obj << "vn " << face.normal.x << " " << face.normal.y << " " << face.normal.z << "\n";
    }
    obj << "g cube\nusemtl faces\n";
    for (int f = 0; f < faces; ++f) {
        obj << "f";
        // OBJ indices count from 1, and each face owns four positions but one texture coordinate
        // and one normal: f = 1 writes 5/2/2 6/2/2 7/2/2 8/2/2.
        for (int corner = 1; corner <= 4; ++corner)
            obj << " " << f * 4 + corner << "/" << f + 1 << "/" << f + 1;
        obj << "\n";
    }
    folder.write("cube.obj", obj.str());
    folder.write("cube.mtl", "newmtl faces\nKd 1 1 1\nmap_Kd cube.png\n");
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the
    // calling test still goes on to load the cube.
    ASSERT_TRUE(writeRowPng(folder.file("cube.png"), texels));
}

// sphere.obj: a white sphere of radius 1 with its normals, no texture.
void writeSphere(const TempFolder& folder)
{
    std::ostringstream obj;
    const int rings = 24, segments = 32;
    const float pi = 3.14159265f;
    // Both loops include their upper bound, so a ring has 33 vertices, the last at the place of
    // the first, and there are 25 rings from the +y pole to the -y pole.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float theta = pi * r / rings, phi = 2 * pi * s / segments;
            const float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
            // With radius 1 and the centre at the origin, a position is also its unit normal, so
            // the same numbers are written twice.
            obj << "v " << x << " " << y << " " << z << "\nvn " << x << " " << y << " " << z << "\n";
        }
    obj << "g sphere\n";
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a is a vertex's index counted from 1, b the one below it on the next ring: r = 1, s
            // = 2 gives a = 33 + 2 + 1 = 36 and b = 69, so the quad is 36, 37, 70, 69. At each
            // pole one of the quad's two triangles has no area, which does no harm.
            const int a = r * (segments + 1) + s + 1, b = a + segments + 1;
            // Counter-clockwise seen from outside.
            obj << "f " << a << "//" << a << " " << a + 1 << "//" << a + 1 << " " << b + 1 << "//" << b + 1 << "\n";
            obj << "f " << a << "//" << a << " " << b + 1 << "//" << b + 1 << " " << b << "//" << b << "\n";
        }
    folder.write("sphere.obj", obj.str());
}

TEST_F(RenderMesh, TexturedCubeFromObjShowsTheFaceTurnedTowardTheCamera)
{
    TempFolder folder;
    writeCube(folder);
    Sprite3D* cube = Sprite3D::create(folder.file("cube.obj"));
    ASSERT_NE(cube, nullptr);
    cube->setScale(15);
    cube->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(cube);

    const float quarter = 3.14159265f / 2;
    struct Case {
        const char* what;
        Quaternion rotation;
        Pixel centre;
    };
    // The camera looks from +z. A positive quarter about y carries +z to +x and so brings -x to
    // the front, hence yellow; a positive quarter about x brings +y there, hence cyan.
    const Case cases[] = {
        {"unturned", Quaternion(Vec3::UNIT_Y, 0), kRed},
        {"a quarter about y", Quaternion(Vec3::UNIT_Y, quarter), kYellow},
        {"a quarter back about y", Quaternion(Vec3::UNIT_Y, -quarter), kGreen},
        {"a quarter about x", Quaternion(Vec3::UNIT_X, quarter), kCyan},
        {"a quarter back about x", Quaternion(Vec3::UNIT_X, -quarter), kWhite},
        {"half a turn", Quaternion(Vec3::UNIT_Y, 2 * quarter), kMagenta},
    };
    for (const Case& c : cases) {
        // The rotation replaces the one before, so the cases don't add up.
        cube->setRotationQuat(c.rotation);
        frame();
        EXPECT_EQ(readPixel(48, 32), c.centre) << c.what;
        // The cube reaches about 15 pixels from its centre, so points 25 above and 30 to the right
        // must show the background.
        EXPECT_EQ(readPixel(48, 32 + 25), kBlue) << c.what;
        EXPECT_EQ(readPixel(48 + 30, 32), kBlue) << c.what;
    }
}

TEST_F(RenderMesh, CubeCullingDepthTestAndColourAsTheSpriteSays)
{
    TempFolder folder;
    writeCube(folder);
    Sprite3D* cube = Sprite3D::create(folder.file("cube.obj"));
    ASSERT_NE(cube, nullptr);
    cube->setScale(15);
    cube->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(cube);

    // The +z face is drawn first and -z last: without the depth test the
    // back face would cover the front one.
    struct Case {
        const char* what;
        bool cull;
        unsigned int side;
        Pixel centre;
    };
    // With the front faces culled, the centre shows the inside of the far -z face, hence magenta.
    // In the last case culling is off and the side has no effect.
    const Case cases[] = {
        {"back faces culled", true, GL_BACK, kRed},
        {"front faces culled", true, GL_FRONT, kMagenta},
        {"no culling, nearest face by depth", false, GL_BACK, kRed},
    };
    for (const Case& c : cases) {
        cube->setCullFaceEnabled(c.cull);
        cube->setCullFace(c.side);
        frame();
        EXPECT_EQ(readPixel(48, 32), c.centre) << c.what;
    }

    // The node's colour tints the texture.
    cube->setCullFaceEnabled(true);
    cube->setCullFace(GL_BACK);
    // Half grey scales the red face to 255 * 128 / 255 = 128, while its green stays 0.
    cube->setColor(Color3B(128, 128, 128));
    frame();
    const Pixel tinted = readPixel(48, 32);
    EXPECT_NEAR(tinted.r, 128, 2);
    EXPECT_EQ(tinted.g, 0);
}

TEST_F(RenderMesh, MeshesDrawBefore2DNodesUnlessForcedIntoThe2DQueue)
{
    TempFolder folder;
    writeCube(folder);
    // The sprite covers 5 pixels each way from the centre and the cube about 15, so a point 8 to
    // the right shows the cube whichever of them draws last.
    Sprite* sprite = solidSprite(kGrey, 10, 10);
    sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(sprite);
    Sprite3D* cube = Sprite3D::create(folder.file("cube.obj"));
    ASSERT_NE(cube, nullptr);
    cube->setScale(15);
    cube->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(cube); // after the sprite in the tree
    frame();
    EXPECT_EQ(readPixel(48, 32), kGrey) << "the 3D queue runs before the 2D nodes of order 0";
    EXPECT_EQ(readPixel(48 + 8, 32), kRed);

    cube->setForce2DQueue(true);
    frame();
    EXPECT_EQ(readPixel(48, 32), kRed) << "in the 2D queue the cube draws in tree order";
}

TEST_F(RenderMesh, LitSphereIsBrighterOnTheSideOfTheLight)
{
    TempFolder folder;
    writeSphere(folder);
    Sprite3D* sphere = Sprite3D::create(folder.file("sphere.obj"));
    ASSERT_NE(sphere, nullptr);
    sphere->setScale(25);
    sphere->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(sphere);

    // Without any light the sphere shows its own colour.
    frame();
    // Both points lie 18 pixels from the centre, inside the radius of 25, where the surface leans
    // clearly to the left or to the right.
    EXPECT_EQ(readPixel(30, 32), kWhite);
    EXPECT_EQ(readPixel(66, 32), kWhite);

    const Color3B white(255, 255, 255);
    // In front of the sphere (its near side is at z = 25), left of it.
    const Vec3 left(0, kHeight / 2.0f, 40);
    sphere->setLightMask(static_cast<unsigned int>(LightFlag::LIGHT0));
    struct Case {
        const char* what;
        // Lights are made inside the loop because create returns an autoreleased object: one made
        // ahead and not yet in the scene would be gone once a frame had drained the pool.
        std::function<BaseLight*()> make;
        bool leftLit, rightLit;
    };
    // For the point light at z = 40, the left probe is some 38 units away: inside a range of 200,
    // outside one of 10. The right probe's surface faces away from it.
    const Case cases[] = {
        {"directional toward +x", [&] { return DirectionLight::create(Vec3(1, 0, 0), white); }, true, false},
        {"directional toward -x", [&] { return DirectionLight::create(Vec3(-1, 0, 0), white); }, false, true},
        {"point at the left", [&] { return PointLight::create(left, white, 200); }, true, false},
        {"point out of range", [&] { return PointLight::create(left, white, 10); }, false, false},
        {"spot at the left aimed right",
         [&] { return SpotLight::create(Vec3(1, 0, 0), left, white, 0.6f, 0.8f, 200); }, true, false},
        {"spot at the left aimed away",
         [&] { return SpotLight::create(Vec3(-1, 0, 0), left, white, 0.6f, 0.8f, 200); }, false, false},
        {"ambient", [&] { return AmbientLight::create(Color3B(100, 100, 100)); }, true, true},
        {"directional of another flag",
         [&] {
             BaseLight* light = DirectionLight::create(Vec3(1, 0, 0), white);
             light->setLightFlag(LightFlag::LIGHT3);
             return light;
         },
         false, false},
    };
    for (const Case& c : cases) {
        BaseLight* light = c.make();
        scene->addChild(light);
        frame();
        const Pixel l = readPixel(30, 32), r = readPixel(66, 32);
        // The light is white or grey, so red stands for all channels. A side that gets no light is
        // dark here, not white as before: a light in the scene that misses the sphere still makes
        // it draw as lit.
        EXPECT_EQ(l.r > 40, c.leftLit) << c.what << ": left " << l;
        EXPECT_EQ(r.r > 40, c.rightLit) << c.what << ": right " << r;
        // Each light leaves before the next case, or their contributions would add up.
        light->removeFromParent();
    }

    // The sphere's light mask admits the flag; intensity scales the light.
    DirectionLight* light = DirectionLight::create(Vec3(1, 0, 0), white);
    light->setLightFlag(LightFlag::LIGHT3);
    scene->addChild(light);
    sphere->setLightMask(static_cast<unsigned int>(LightFlag::LIGHT3));
    frame();
    const int full = readPixel(30, 32).r;
    EXPECT_GT(full, 100);
    light->setIntensity(0.5f);
    frame();
    // Brightness follows intensity in proportion: a full value of 180 must drop to 90, give or
    // take 3.
    EXPECT_NEAR(readPixel(30, 32).r, full / 2, 3);
    light->setEnabled(false); // no enabled light left: unlit
    frame();
    // The right side faced away from this light, so white here shows that lighting is off
    // altogether.
    EXPECT_EQ(readPixel(66, 32), kWhite);
}

TEST_F(RenderMesh, MaterialFileRenderStateIsAppliedWhenDrawing)
{
    TempFolder folder;
    writeCube(folder);
    // These shaders use neither lights nor the node's colour, so the centre pixel is a plain texel
    // and only the render state can change which face it comes from.
    folder.write("plain.vert", "attribute vec4 a_position;\nattribute vec2 a_texCoord;\nuniform mat4 u_mvp;\n"
                               "varying vec2 v_texCoord;\n"
                               "void main() { gl_Position = u_mvp * a_position; v_texCoord = a_texCoord; }\n");
    folder.write("plain.frag", "uniform sampler2D u_texture;\nvarying vec2 v_texCoord;\n"
                               "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n");
    Sprite3D* cube = Sprite3D::create(folder.file("cube.obj"));
    ASSERT_NE(cube, nullptr);
    cube->setScale(15);
    cube->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(cube);

    struct Case {
        const char* states;
        Pixel centre;
    };
    // An empty block leaves the sprite's usual state, back faces culled, hence red.
    const Case cases[] = {
        {"", kRed},
        {"cullFaceSide = FRONT", kMagenta},
        // Nothing culled and no depth test: the face drawn last covers.
        {"cullFace = false\n depthTest = false", kMagenta},
        {"cullFace = false\n depthTest = true", kRed},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The states go into the renderState block word for word, so a case with two of them needs
        // the line break between them.
        const std::string file = folder.write(
            "cube" + std::to_string(index++) + ".material", "material cube\n{\n technique t\n {\n  pass p\n  {\n   shader\n   {\n"
                             "    vertexShader = " + folder.file("plain.vert") + "\n"
                             "    fragmentShader = " + folder.file("plain.frag") + "\n"
                             "    sampler u_texture\n    {\n     path = " + folder.file("cube.png") + "\n    }\n"
                             "   }\n   renderState\n   {\n    " + c.states + "\n   }\n  }\n }\n}\n");
        Material* material = Material::createWithFilename(file);
        ASSERT_NE(material, nullptr) << c.states;
        cube->setMaterial(material);
        frame();
        EXPECT_EQ(readPixel(48, 32), c.centre) << c.states;
    }
}

} // namespace
