// The key-value store on a real SQLite file: kinds, reopen, and a crash right after a write.
#include "engine/store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using engine::Store;

// Every test gets a fresh temporary folder, passes paths in it to the code under test, and has the
// whole folder removed afterwards. Persistence is checked by closing or abandoning one store and
// opening a second over the same folder, so what the second one reads can only come from disk. The
// last two tests cover the path side: a folder that cannot be created, and where the default data
// folder lies.
class StoreTest : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/duelvane-store-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(StoreTest, AbsentKeysAndKindsReadEmpty) {
    auto s = Store::open_folder(dir.string());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_text("UserData"), "");
    EXPECT_EQ(s->get_int("GUEST"), 0);
    EXPECT_FALSE(s->has_key("GUEST"));
    s->set_int("GUEST", 1);
    s->set_text("UserData", "{\"a\":1}");
    EXPECT_TRUE(s->has_key("GUEST"));
    EXPECT_EQ(s->get_int("GUEST"), 1);
    // A key of one kind read as the other kind is empty.
    EXPECT_EQ(s->get_text("GUEST"), "");
    EXPECT_EQ(s->get_int("UserData"), 0);
    // Overwriting changes the kind.
    s->set_text("GUEST", "yes");
    EXPECT_EQ(s->get_text("GUEST"), "yes");
    // The 1 stored earlier under this key must not show through: a key holds one value of one
    // kind.
    EXPECT_EQ(s->get_int("GUEST"), 0);
    s->delete_key("GUEST");
    EXPECT_FALSE(s->has_key("GUEST"));
}

TEST_F(StoreTest, ValuesSurviveAReopen) {
    {
        auto s = Store::open_folder(dir.string());
        ASSERT_TRUE(s);
        // Quotes would break SQL built by pasting text together, and the accented letters take
        // several bytes each; both must come back unchanged.
        s->set_text("Authorization", "token with 'quotes' and ünïcode");
        s->set_int("Disclaimer", -7);
        s->set_text("", "empty key");
    }
    auto s = Store::open_folder(dir.string());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_text("Authorization"), "token with 'quotes' and ünïcode");
    EXPECT_EQ(s->get_int("Disclaimer"), -7);
    EXPECT_EQ(s->get_text(""), "empty key");
}

TEST_F(StoreTest, AWriteSurvivesACrashRightAfterIt) {
    // The store is opened only inside the child, because an SQLite connection must not be carried
    // across a fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto s = Store::open_folder(dir.string());
        if (!s)
            _exit(3);
        s->set_text("UserData", "written before the crash");
        s->set_int("GUEST", 1);
        _exit(0);  // no destructors, no checkpoint, no close
    }
    int status = 0;
    // Waiting first means the child's file locks are gone before the parent opens the same
    // database.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto s = Store::open_folder(dir.string());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->get_text("UserData"), "written before the crash");
    EXPECT_EQ(s->get_int("GUEST"), 1);
}

TEST_F(StoreTest, AFolderThatCannotBeMadeGivesNoStore) {
    // A regular file in the place of a parent folder makes creation fail even for root, which a
    // permission bit would not.
    fs::path file = dir / "plain-file";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fclose(f);
    }
    EXPECT_EQ(Store::open_folder((file / "sub").string()), nullptr);
}

TEST_F(StoreTest, DataFolderFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    EXPECT_EQ(engine::default_data_folder(), (dir / "duelvane").string());
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
