// Who holds what after a builder file is read: the root holds its animation
// manager, which holds the document's nodes but not the root itself.
#include <gtest/gtest.h>

#include "2d/Node.h"
#include "base/Ref.h"
#include "ccb/CCBAnimationManager.h"
#include "ccb/CCBReader.h"

TEST(CcbReader, RootNamedByTheDocumentIsFreedWithItsReader)
{
    auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
    cc::Node* root = reader->readNodeGraphFromFile("files/root_document.ccbi");
    ASSERT_NE(root, nullptr);
    root->retain();
    ccb::CCBAnimationManager* manager = reader->getAnimationManager();
    ASSERT_NE(manager, nullptr);
    cc::Node* panel = root->getChildByName("panel");
    ASSERT_NE(panel, nullptr);
    {
        const cc::Vector<cc::Node*> outlets = manager->getDocumentOutletNodes();
        ASSERT_EQ(outlets.size(), 2);
        EXPECT_EQ(outlets.at(0), root);
        EXPECT_EQ(outlets.at(1), panel);
        const cc::Vector<cc::Node*> callbacks = manager->getDocumentCallbackNodes();
        ASSERT_EQ(callbacks.size(), 1);
        EXPECT_EQ(callbacks.at(0), root);
    }

    reader->release();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    // The tree and the manager's outlet list hold the panel; only this test
    // holds the root.
    EXPECT_EQ(panel->getReferenceCount(), 2u);
    EXPECT_EQ(root->getReferenceCount(), 1u);
    root->release();
}
