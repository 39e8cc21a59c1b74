// The base runtime and the Studio runtime (see RuntimeProtocol.h).
#include "runtime/RuntimeProtocol.h"

#include "base/Ref.h"

namespace {
const char kNotSupported[] = "%s: NOT SUPPRT";
}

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
