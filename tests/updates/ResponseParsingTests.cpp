/*
 * Passes texts straight to the parser and to the address check, without a checker instance, a
 * server or settings. The table compares the fields taken from each answer. The tests after it
 * probe the scan that runs before parsing, which looks at nesting depth and number size, and
 * confirm that a refused text gives an empty version. The last test covers which service addresses
 * are accepted.
 */
#include "updates/AnswerChecks.h"
#include "updates/Checker.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace
{
using ostrel::updates::Checker;
namespace answer = ostrel::updates::answer;

Checker::Notice parse (const juce::String& text)
{
    return Checker::parseResponse (text, "Tvd1", "1.1.19");
}

struct AnswerCase
{
    const char* name;
    const char* json;
    // This and the next two are the expected results; an empty text means that the value is
    // missing or was dropped.
    const char* latest;
    const char* page;
    const char* download;
};

class ResponseParsing : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P (ResponseParsing, TakesWhatTheAnswerAllows)
{
    const auto& c = GetParam();
    const auto notice = parse (c.json);

    EXPECT_EQ (notice.latest, juce::String (c.latest)) << c.name;
    EXPECT_EQ (notice.page, juce::String (c.page)) << c.name;
    EXPECT_EQ (notice.download, juce::String (c.download)) << c.name;
    EXPECT_EQ (notice.productCode, "Tvd1");
    EXPECT_EQ (notice.currentVersion, "1.1.19");
    // The parser leaves the time at 0 even for a good answer, so it has to be filled in elsewhere.
    EXPECT_EQ (notice.checkedAt, 0);
}

// The version is looked for in "latest", then "linuxVersion", then "version", and an empty value
// or one of the wrong type passes the search on: {"latest":{"a":1},"version":"1.7"} gives 1.7. A
// bad page or download loses only that field, while text that does not parse as a whole loses
// everything.
INSTANTIATE_TEST_SUITE_P (
    Table, ResponseParsing,
    ::testing::Values (
        AnswerCase{"full", R"({"latest":" 1.2.0 ","page":"https://p/","download":{"linux":"https://d/"}})", "1.2.0",
                   "https://p/", "https://d/"},
        AnswerCase{"latest wins", R"({"latest":"3","linuxVersion":"2","version":"1"})", "3", "", ""},
        AnswerCase{"platform version next", R"({"linuxVersion":"2","version":"1"})", "2", "", ""},
        AnswerCase{"empty latest falls through", R"({"latest":"","version":"1.5"})", "1.5", "", ""},
        AnswerCase{"version last", R"({"version":"1.4"})", "1.4", "", ""},
        AnswerCase{"another platform's version is not ours", R"({"winVersion":"9"})", "", "", ""},
        AnswerCase{"integer", R"({"latest":2})", "2", "", ""},
        AnswerCase{"decimal", R"({"latest":1.5})", "1.5", "", ""},
        AnswerCase{"download as a string", R"({"latest":"2","download":"https://d/"})", "2", "", ""},
        AnswerCase{"other platform's download", R"({"latest":"2","download":{"win":"https://d/"}})", "2", "", ""},
        // Values of the wrong type are missing, never "Object 0x..." or "[Array]".
        AnswerCase{"object version", R"({"latest":{}})", "", "", ""},
        AnswerCase{"array version", R"({"latest":[1]})", "", "", ""},
        AnswerCase{"boolean version", R"({"latest":true})", "", "", ""},
        AnswerCase{"object falls through", R"({"latest":{"a":1},"version":"1.7"})", "1.7", "", ""},
        AnswerCase{"array page", R"({"latest":"2","page":["https://p/"]})", "2", "", ""},
        // Addresses that are not plain https are dropped; the version still counts.
        AnswerCase{"http page", R"({"latest":"2","page":"http://p/"})", "2", "", ""},
        AnswerCase{"file download", R"({"latest":"2","download":{"linux":"file:///bin/sh"}})", "2", "", ""},
        AnswerCase{"shell in download", R"({"latest":"2","download":{"linux":"https://d/$(reboot) x"}})", "2", "", ""},
        AnswerCase{"implausible version", R"({"latest":"Download now!"})", "", "", ""},
        AnswerCase{"negative version", R"({"latest":-1})", "", "", ""},
        AnswerCase{"array answer", R"([1])", "", "", ""}, AnswerCase{"string answer", R"("2")", "", "", ""},
        AnswerCase{"garbage", "garbage", "", "", ""},
        AnswerCase{"cut short", R"({"latest":"2","page":"https://)", "", "", ""}, AnswerCase{"empty", "", "", "", ""}),
    [] (const auto& caseInfo)
    {
        // GoogleTest names cannot hold spaces or apostrophes, so only letters are kept. Case names
        // must still differ after that; a difference in digits alone would be lost.
        juce::String name (caseInfo.param.name);
        return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
    });

TEST (ResponseParsing, RefusesDeepNestingButNotBracketsInsideStrings)
{
    // The object around it adds one level: 15 brackets make 16 levels, the deepest that is
    // accepted, and 16 brackets make 17.
    const juce::String nested16 = juce::String::repeatedString ("[", 15) + juce::String::repeatedString ("]", 15);
    const juce::String nested17 = juce::String::repeatedString ("[", 16) + juce::String::repeatedString ("]", 16);

    EXPECT_TRUE (answer::isSafeToParse ("{\"a\":" + nested16 + "}"));
    EXPECT_FALSE (answer::isSafeToParse ("{\"a\":" + nested17 + "}"));
    EXPECT_EQ (parse (R"({"latest":"2","x":)" + nested17 + "}").latest, "");

    // Holds 200 opening brackets in a string, then an escaped quote that must not end it, then a
    // single-quoted text that also has to be taken as a string. Brackets in these places do not
    // count as nesting.
    const juce::String bracketsInStrings =
        R"({"latest":"2","note":")" + juce::String::repeatedString ("[{", 100) + R"(\"[[[","other":'[[[['})";
    EXPECT_EQ (parse (bracketsInStrings).latest, "2");
}

TEST (ResponseParsing, RefusesNumbersThatWouldOverflowTheParser)
{
    // Accepts an integer of 18 digits and an exponent of 300. The refused texts below have 22
    // digits, more than a 64-bit integer can hold, or an exponent of 11 digits.
    EXPECT_TRUE (answer::isSafeToParse (R"({"latest":"2","size":123456789012345678,"t":1e300})"));
    EXPECT_FALSE (answer::isSafeToParse (R"({"latest":1234567890123456789012})"));
    EXPECT_FALSE (answer::isSafeToParse (R"({"latest":1e99999999999})"));
    EXPECT_FALSE (answer::isSafeToParse (R"({"latest":1.5E+99999999999})"));
    // The same 22 digits in quotes are text and are never converted to a number.
    EXPECT_TRUE (answer::isSafeToParse (R"({"latest":"1234567890123456789012"})"));
    // One such number refuses the whole answer, although "latest" itself is good.
    EXPECT_EQ (parse (R"({"latest":"2","t":1e99999999999})").latest, "");
}

/** A deep answer parsed on a thread with a small stack, as a host might give
    a worker: the answer is refused before the recursive parser sees it. */
TEST (ResponseParsing, DeepAnswerOnASmallStackIsRefusedWithoutCrashing)
{
    struct Job
    {
        juce::String text;
        // Differs from the expected empty text, so a thread that never got to store its result
        // fails the test.
        juce::String latest{"unset"};
    } job{juce::String::repeatedString ("[", 17'000)};

    pthread_attr_t attributes;
    ASSERT_EQ (pthread_attr_init (&attributes), 0);
    // 256 KiB for 17,000 levels is about 15 bytes each, far less than a recursive call needs, so
    // parsing this text recursively would overflow the stack.
    ASSERT_EQ (pthread_attr_setstacksize (&attributes, 256 * 1024), 0);

    pthread_t thread;
    ASSERT_EQ (pthread_create (
                   &thread, &attributes,
                   [] (void* data) -> void*
                   {
                       auto* j = static_cast<Job*> (data);
                       j->latest = parse (j->text).latest;
                       return nullptr;
                   },
                   &job),
               0);
    // The job lives on this stack and is written by the thread, so the join has to come before it
    // is read or goes out of scope.
    pthread_join (thread, nullptr);
    pthread_attr_destroy (&attributes);

    EXPECT_EQ (job.latest, "");
}

TEST (ServiceAddress, HttpsAnywhereAndPlainHttpOnlyToLoopbackLiterals)
{
    for (const char* allowed : {"https://h/api/updates", "http://127.0.0.1:8080/api/updates", "http://127.0.0.5/x",
                                "http://[::1]:9/x", "HTTPS://h/"})
        EXPECT_TRUE (answer::isServiceAddress (allowed)) << allowed;

    for (const char* refused : {"", "http://h/api/updates", "http://localhost:8080/", "http://127.0.0.1.h/",
                                "http://127.0.0.1@h/", "ftp://127.0.0.1/", "file:///etc/hostname", "dict://127.0.0.1/",
                                "https://", "/api/updates", "http://128.0.0.1/", "http://127.0.0.256/"})
        EXPECT_FALSE (answer::isServiceAddress (refused)) << refused;
}
} // namespace
