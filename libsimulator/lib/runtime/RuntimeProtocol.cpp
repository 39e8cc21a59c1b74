// The base runtime and the Studio runtime (see RuntimeProtocol.h).
#include "runtime/RuntimeProtocol.h"

#include "2d/Director.h"
#include "2d/Scene.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "base/Ref.h"
#include "platform/FileUtils.h"
#include "studio/ActionTimeline.h"
#include "studio/CSLoader.h"
#include "ui/UIWidget.h"

#include <tinyxml2.h>

#include <cstring>

namespace {
// The %s takes the name of the unsupported call, written out by hand at each log line below, so a
// renamed method needs its text changed too.
const char kNotSupported[] = "%s: NOT SUPPRT";
const char kRule[] = "------------------------------------------------";
const char kLoadCsb[] = "LOAD Studio FILE (.csb): %s";
const char kLoadCsd[] = "LOAD Studio FILE (.csd): %s";
const char kSuitableWarning[] = "[WARNING]: using **SUITABLE** Studio generate csb file!!";

// Sizes the scene's root to the visible area and lays it out.
void fitToVisibleArea(cc::Node* root)
{
    // The size comes first because doLayout places the children relative to the root's size; laid
    // out earlier, they would follow the size stored in the design file.
    root->setContentSize(cc::Director::getInstance()->getVisibleSize());
    cc::ui::Helper::doLayout(root);
}

// Shows the root in a new scene, replacing the running one.
void showInNewScene(cc::Node* root)
{
    cc::Director* director = cc::Director::getInstance();
    cc::Scene* scene = cc::Scene::create();
    scene->addChild(root);
    // The first scene has no predecessor to replace, so it is started with runWithScene; later
    // ones go through replaceScene.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
}

} // namespace

// The base versions only log: a runtime that does not override a request leaves the reply document
// as the caller passed it.
void RuntimeProtocol::startScript(const std::string& /*path*/)
{
    cc::log(kNotSupported, "RuntimeProtocol::startScript");
}

void RuntimeProtocol::onStartDebuger(const rapidjson::Document& /*dArgParse*/, rapidjson::Document& /*dReplyParse*/)
{
    cc::log(kNotSupported, "RuntimeProtocol::onStartDebuger");
}

void RuntimeProtocol::onClearCompile(const rapidjson::Document& /*dArgParse*/, rapidjson::Document& /*dReplyParse*/)
{
    cc::log(kNotSupported, "RuntimeProtocol::onClearCompile");
}

void RuntimeProtocol::onPrecompile(const rapidjson::Document& /*dArgParse*/, rapidjson::Document& /*dReplyParse*/)
{
    cc::log(kNotSupported, "RuntimeProtocol::onPrecompile");
}

void RuntimeProtocol::onReload(const rapidjson::Document& /*dArgParse*/, rapidjson::Document& /*dReplyParse*/)
{
    cc::log(kNotSupported, "RuntimeProtocol::onReload");
}

RuntimeCCSImpl* RuntimeCCSImpl::create()
{
    return new RuntimeCCSImpl();
}

bool RuntimeCCSImpl::isCentredDesign(const std::string& text)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Text that does not parse, empty text included, counts as not centred, so the caller leaves
    // the node where the file put it.
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return false;
    // FirstChildElement passes over comments and text, so only a different element ahead of the
    // group makes the test fail.
    const tinyxml2::XMLElement* group = document.RootElement()->FirstChildElement();
    if (!group || std::strcmp(group->Name(), "PropertyGroup") != 0)
        return false;
    // The first Type decides and ends the search. A group with Type="Node" gives true, one with
    // Type="Layer" gives false, and a group without Type falls out of the loop to false.
    for (const tinyxml2::XMLAttribute* attribute = group->FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "Type") == 0)
            return std::strcmp(attribute->Value(), "Skeleton") == 0 || std::strcmp(attribute->Value(), "Node") == 0;
    }
    return false;
}
void RuntimeCCSImpl::startScript(const std::string& path)
{
    const std::string file = path.empty() ? ConfigJsonReader::getInstance()->getEntryFile() : path;
    // The extension is looked for anywhere in the name and .csd is tried first, so a name holding
    // both is loaded as .csd. A name with neither starts nothing and logs nothing.
    if (file.find(".csd") != std::string::npos)
        runCsdScene(file);
    else if (file.find(".csb") != std::string::npos)
        runCsbScene(file);
}

void RuntimeCCSImpl::runCsbScene(const std::string& file)
{
    cc::log("\n%s\n", kRule);
    cc::log("%s", kSuitableWarning);
    cc::log(kLoadCsb, file.c_str());
    cc::log("\n%s\n", kRule);
    cc::Node* root = cc::CSLoader::getInstance()->createNode(file);
    // Without a root the method stops before any scene is made, so the running scene stays on
    // screen.
    if (!root)
        return;
    fitToVisibleArea(root);
    showInNewScene(root);
}

void RuntimeCCSImpl::runCsdScene(const std::string& file)
{
    cc::log("%s", kRule);
    cc::log(kLoadCsd, file.c_str());
    cc::log("%s", kRule);
    // The node tree and its animation are built by two separate calls on the same file; the
    // timeline may be null, and the scene is then shown without animation.
    cc::Node* root = cc::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(file);
    auto* timeline =
        ccs::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(file);
    if (!root)
        return;
    if (timeline) {
        root->runAction(timeline);
        timeline->gotoFrameAndPlay(0);
    }
    fitToVisibleArea(root);
    // The file is read a second time, now as plain text, because the centring rule depends on the
    // Type in the XML and not on the built node.
    if (isCentredDesign(cc::FileUtils::getInstance()->getStringFromFile(file))) {
        const cc::Size visible = cc::Director::getInstance()->getVisibleSize();
        // A visible area of 960 x 640 puts the root at (480, 320).
        root->setPosition(visible.width * 0.5f, visible.height * 0.5f);
    }
    showInNewScene(root);
}
