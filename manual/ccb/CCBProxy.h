// The layer through which scripts load builder files: makes readers on the
// shared node-loader library, loads a file with the proxy as owner, names
// the Lua class a loaded node is used as, and files script handlers for
// loaded menu items and controls.
#pragma once

#include "2d/Layer.h"

namespace ccb {
class CCBReader;
}

class CCBProxy : public cc::Layer {
public:
    // The handler kinds cover control-event bits 0 to 8.
    static constexpr int kControlEventBits = 9;

    static CCBProxy* create();
    ~CCBProxy() override;

    // A new autoreleased reader with no assigner, resolver or listener.
    ccb::CCBReader* createCCBReader();
    // Null without a reader or a file name.
    cc::Node* readCCBFromFile(const char* fileName, ccb::CCBReader* reader, bool setOwner);
    // The Lua type name of the node's most specific listed class, "No
    // Support" for others, null for a null node.
    const char* getNodeTypeName(cc::Node* node);
    // Files the handler for a menu item (its tap) or a control (each set
    // bit 0 to 8 of the mask); any other node files nothing.
    void setCallback(cc::Node* node, int handler, int controlEvents);

    // Whether setCallback files anything for that node and mask.
    static bool takesCallback(cc::Node* node, int controlEvents);
};
