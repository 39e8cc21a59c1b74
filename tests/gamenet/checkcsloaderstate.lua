-- CheckCSLoaderState from Lua: the query outside any scene loading, and the
-- count error. The C++ test runs it again inside a project-node build.

expect_eq(CheckCSLoaderState:isCreatingProjectNode(), expected_state, "isCreatingProjectNode")
expect_error(function() CheckCSLoaderState:isCreatingProjectNode(1) end,
  "CheckCSLoaderState:isCreatingProjectNode has wrong number of arguments: 1, was expecting 0\n ",
  "count error")
test_done()
