// The editor as the holder of the update checker: the one check it asks for when it opens, and
// the options menu's line for a stored newer version, opened through the safe opener only.

#include "tests/editor/EditorFixture.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedEnvironment.h"

#include "toolkit/ui/SharedSettingsFile.h"
#include "updates/ProductChecker.h"

#include <chrono>
#include <thread>

namespace
{
using Editor = TolvaneDelayAudioProcessorEditor;
using Settings = tovik2::ui::detail::SharedSettingsFile;
using Checker = ostrel::updates::Checker;

/** A home with a settings file, a fake browser and the process's checker, held by the test so
    that every editor of the test shares it, with checks switched on for this checker only. */
class UpdateNotice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (browser.isReady());
        // 1 forces checks on and 0 forces them off. -1, used further down, leaves the decision to
        // the environment and the user's setting.
        checker->setEnabledOverride (1);
    }

    // The endpoint is set through a free function and not on the fixture, so it would outlast the
    // test and send later checks to a server that has stopped.
    void TearDown() override { ostrel::updates::detail::setProductEndpointForTesting (std::nullopt); }

    /** A notice as a check stored it just now, so the editor's own check waits a day. */
    void store (const juce::String& latest, const juce::String& page, const juce::String& download,
                const juce::String& dismissed = {})
    {
        juce::NamedValueSet values;
        const auto key = [] (const char* field) { return juce::Identifier (Settings::Keys::updates ("Tvd1", field)); };
        values.set (key ("latest"), latest);
        values.set (key ("page"), page);
        values.set (key ("download"), download);
        // Stored as text, in milliseconds. A current time is what keeps the editor from starting a
        // check that could replace the values under test.
        values.set (key ("checkedAt"), juce::String (juce::Time::currentTimeMillis()));
        if (dismissed.isNotEmpty())
            values.set (key ("dismissed"), dismissed);
        ASSERT_TRUE (settings->setValues (values));
    }

    /** The menu's items after "Controller...": a separator and the notice, or nothing. */
    static std::vector<juce::PopupMenu::Item> tail (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> items;
        bool past = false;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (past)
                items.push_back (it.getItem());
            // Updated after the push, so "Controller..." itself stays out of the result and
            // collecting starts with the item that follows it.
            past = past || it.getItem().text == "Controller...";
        }
        return items;
    }

    // The order of the members matters: the home has to exist before the browser is placed in it
    // and before the shared settings file is opened.
    pendrel::test::TempHome home;
    pendrel::test::FakeBrowser browser{home.home()};
    pendrel::test::NoProxyToLoopback noProxy;
    std::shared_ptr<Settings> settings = Settings::getShared();
    std::shared_ptr<Checker> checker = Checker::getShared();
    TolvaneDelayAudioProcessor processor;
};

TEST_F (UpdateNotice, ANewerStoredVersionAddsOneLineThatOpensItsPage)
{
    store ("9.9.9", "https://127.0.0.1/release", "https://127.0.0.1/download");
    Editor editor (processor);
    // Opening the editor has started no check, so the menu below can rest on nothing but the
    // stored values.
    EXPECT_FALSE (checker->isRunning());

    const auto items = tail (editor.buildOptionsMenu());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_TRUE (items[0].isSeparator);
    EXPECT_EQ (items[1].text, "Update available: 9.9.9");
    EXPECT_TRUE (items[1].isEnabled);
    EXPECT_FALSE (items[1].isTicked);
    ASSERT_TRUE (items[1].action);

    items[1].action();
    // Both addresses were stored, and the page wins over the download.
    EXPECT_EQ (browser.launchedWith(), juce::StringArray ("https://127.0.0.1/release"));
}

TEST_F (UpdateNotice, WithoutAPageTheDownloadIsOpened)
{
    store ("2.0", "", "https://127.0.0.1/download");
    Editor editor (processor);
    const auto items = tail (editor.buildOptionsMenu());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[1].text, "Update available: 2.0");
    items[1].action();
    EXPECT_EQ (browser.launchedWith(), juce::StringArray ("https://127.0.0.1/download"));
}

// A script, a local file, a bare path and a web address with a space in it. The download is left
// empty so that there is nothing to fall back on.
TEST_F (UpdateNotice, AddressesThatAreNoWebPagesShowTheLineDisabledAndStartNothing)
{
    for (const char* page : {"javascript:alert(1)", "file:///bin/sh", "/usr/bin/xterm", "https://127.0.0.1/a b"})
    {
        store ("9.9.9", page, "");
        Editor editor (processor);
        const auto items = tail (editor.buildOptionsMenu());
        ASSERT_EQ (items.size(), 2u) << page;
        EXPECT_EQ (items[1].text, "Update available: 9.9.9");
        EXPECT_FALSE (items[1].isEnabled) << page;
        // A disabled item may still carry an action, so it is called directly to show that the
        // refusal does not depend on the menu being greyed out.
        if (items[1].action)
            items[1].action();
    }
    // A browser would start as a separate process, so it gets time to leave its trace before its
    // absence counts.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_FALSE (browser.hasRun());
}

TEST_F (UpdateNotice, NoLineForTheSameVersionADismissedOneOrWithChecksOff)
{
    struct Case
    {
        const char* latest;
        const char* dismissed;
        int enabled;
    };
    for (const auto& c : {Case{"1.1.19", "", 1}, Case{"1.1.19.0", "", 1}, Case{"9.9.9", "9.9.9", 1},
                          Case{"9.9.9", "", 0}, Case{"", "", 1}, Case{"1.1.9", "", 1}})
    {
        store (c.latest, "https://127.0.0.1/release", "", c.dismissed);
        checker->setEnabledOverride (c.enabled);
        Editor editor (processor);
        EXPECT_TRUE (tail (editor.buildOptionsMenu()).empty()) << c.latest << " " << c.dismissed << " " << c.enabled;
    }

    // Checks off by the user's own setting, as the menu's tick shows it.
    checker->setEnabledOverride (-1);
    // The variable is removed for the rest of the test, so a machine that sets it cannot make the
    // check pass for the wrong reason.
    pendrel::test::ScopedEnvironment checksAllowed ("OSTREL_NO_UPDATE_CHECK", std::nullopt);
    store ("9.9.9", "https://127.0.0.1/release", "");
    ASSERT_TRUE (settings->setValue (Settings::Keys::checkForUpdates, false));
    Editor editor (processor);
    EXPECT_TRUE (tail (editor.buildOptionsMenu()).empty());
}

TEST_F (UpdateNotice, ALongVersionIsShortenedAndAHostileOneNeverShows)
{
    // The stored text has 50 characters, 10 for "9.9.9-beta" and 40 more. The menu shows the first
    // 32, which leaves 22 of the added ones.
    store ("9.9.9-beta" + juce::String::repeatedString ("x", 40), "https://127.0.0.1/", "");
    {
        Editor editor (processor);
        const auto items = tail (editor.buildOptionsMenu());
        ASSERT_EQ (items.size(), 2u);
        EXPECT_EQ (items[1].text, "Update available: 9.9.9-beta" + juce::String::repeatedString ("x", 22));
    }

    // The settings file is input too: text no answer could have offered is no version.
    store ("9.9.9\x01\nrm -rf", "https://127.0.0.1/", "");
    // Control characters make the whole version invalid. It is not shortened or stripped to the
    // readable "9.9.9" at its front.
    Editor editor (processor);
    EXPECT_TRUE (tail (editor.buildOptionsMenu()).empty());
}

TEST_F (UpdateNotice, TheLineChosenAfterTheEditorWentStartsNothing)
{
    store ("9.9.9", "https://127.0.0.1/release", "");
    auto editor = std::make_unique<Editor> (processor);
    // The items are copies, so the action can be called after both the menu and the editor are
    // gone, as happens when a host closes the window while the menu is open.
    const auto items = tail (editor->buildOptionsMenu());
    ASSERT_EQ (items.size(), 2u);
    editor.reset();
    items[1].action();
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_FALSE (browser.hasRun());
}

TEST_F (UpdateNotice, OpeningAnEditorAsksOnceAndASecondEditorWithinADayDoesNot)
{
    using pendrel::test::HttpReply;
    pendrel::test::LoopbackHttpServer server (
        [] (const pendrel::test::HttpRequest&)
        { return HttpReply::ok (R"({"latest":"9.9.9","page":"https://127.0.0.1/release"})"); });
    ASSERT_GT (server.port(), 0);
    // Has to come before the first editor, which asks for its check as it opens. Nothing was
    // stored in this test, so that check is due.
    ostrel::updates::detail::setProductEndpointForTesting (juce::String (server.url ("/api/updates")));
    EXPECT_EQ (ostrel::updates::productEndpoint(), juce::String (server.url ("/api/updates")));

    {
        Editor editor (processor);
        // Being the same object, the editor's checker also has the override from SetUp().
        EXPECT_EQ (editor.updateChecker, checker);
        // Both conditions are needed: the checker is also idle before it has started, and a
        // request that has arrived does not mean the answer has been stored.
        ASSERT_TRUE (
            pendrel::test::pumpUntil ([&] { return !server.requests().empty() && !checker->isRunning(); }, 30'000));
    }
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests()[0].path, "/api/updates");
    EXPECT_EQ (checker->notice().latest, "9.9.9");

    Editor second (processor);
    // Gives an unwanted second check time to start and reach the server before the count is
    // compared.
    pendrel::test::pumpMessages (300);
    EXPECT_FALSE (checker->isRunning());
    EXPECT_EQ (server.requests().size(), 1u);
    const auto items = tail (second.buildOptionsMenu());
    ASSERT_EQ (items.size(), 2u);
    // The second editor made no request, so its line comes from the answer the first one's check
    // left behind.
    EXPECT_EQ (items[1].text, "Update available: 9.9.9");
}
} // namespace
