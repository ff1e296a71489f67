// The test programs' entry: every test starts from the tables a fresh process has,
// whether it runs alone (as ctest runs it), with the rest of its program, or shuffled.
#include "freshstate.h"

#include <gtest/gtest.h>

namespace {
class FreshTables : public testing::EmptyTestEventListener {
    // Before the fixture is made, so that its constructor and SetUp see fresh tables too.
    void OnTestStart(const testing::TestInfo&) override {
#ifdef KESTREL_TEST_LOWER
        FRESHresetLower();
#else
        FRESHresetAll();
#endif
    }
};
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshTables);
    return RUN_ALL_TESTS();
}
