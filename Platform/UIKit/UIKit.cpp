// The headless user-interface stand-in: objects that hold what the system sets
// on them, so tests can assert on them.
namespace uikit {}
