// The targets as the settings name them, the URL the history shows, the outbox's file
// format, and the reasons the operator reads for settings and answers that cannot work.
#include "Receiver.h"
#include "TestSupport.h"
#include "serve/ServeEvent.h"
#include "upload/Http.h"
#include "upload/Outbox.h"
#include "upload/Targets.h"
#include "upload/Uploader.h"

#include <gtest/gtest.h>

namespace quilo {
namespace {

using namespace std::chrono_literals;

TEST(UploadTargets, AreReadFromTheSettingsAsTyped) {
    IniFile ini;
    ini.LoadText(
        "UploadUrl= https://host.example/results \r\nUploadUser=club\r\nUploadPassword= sp ace \r\n"
        "IofUploadUrl=ftp://files.example/in\r\nMopUrl=http://mop.example/mop\r\nMopCompetition= 42\r\n"
        "MopPassword=pw\r\n");
    const std::vector<UploadTarget> t = UploadTargetsFrom(ini);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kind, TargetKind::Web);
    EXPECT_EQ(t[0].url, "https://host.example/results/"); // a folder
    EXPECT_EQ(t[0].user, "club");
    EXPECT_EQ(t[0].password, "sp ace"); // the settings file trims around a value, never inside
    EXPECT_EQ(t[0].problem, "");
    EXPECT_EQ(t[1].problem, "IofUploadUrl は http:// か https:// で始まるURLにしてください");
    EXPECT_EQ(t[2].kind, TargetKind::Mop);
    EXPECT_EQ(t[2].competition, "42");
    EXPECT_EQ(t[2].user, "");
    EXPECT_STREQ(t[2].Folder(), "mop");

    // What a slip at the keyboard leaves in the URL.
    for (const auto& [url, problem] : std::vector<std::pair<std::string, std::string>>{
             {"http://host.example/my results/", "UploadUrl に空白があります"},
             {"http://", "UploadUrl は http:// か https:// で始まるURLにしてください"},
             {"host.example/results", "UploadUrl は http:// か https:// で始まるURLにしてください"},
             {"http://host.example/a/", ""}}) {
        IniFile typed;
        typed.LoadText("UploadUrl=" + url + "\r\n");
        const std::vector<UploadTarget> one = UploadTargetsFrom(typed);
        ASSERT_EQ(one.size(), 1u) << url;
        EXPECT_EQ(one[0].problem, problem) << url;
        EXPECT_EQ(one[0].url.back(), '/') << url;
    }

    IniFile none;
    none.LoadText("UploadUser=club\r\nMopUrl=  \r\n");
    EXPECT_TRUE(UploadTargetsFrom(none).empty());
}

TEST(UploadTargets, TheShownUrlHoldsNothingAPasswordCouldHideIn) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:secret@host.example:8443/a/b?key=secret#x", "https://host.example:8443/a/b"},
        {"http://host.example/a@b/", "http://host.example/a@b/"},
        {"http://secret@host.example", "http://host.example"},
        {"http://host.example/path", "http://host.example/path"},
        {"user:secret@host.example/a", "host.example/a"},
        {"host.example", "host.example"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(ShownUrl(url), shown) << url;
}

TEST(UploadOutbox, ABlobFileReadsBackWholeAndACutOneNotAtAll) {
    const Blobs blobs{{"class/0.html", "<p>\n\t</p>\n"}, {"empty", ""}, {"index.html", std::string("a\0b", 3)}};
    const std::string packed = PackBlobs(blobs);
    EXPECT_EQ(UnpackBlobs(packed), blobs);
    for (std::size_t cut = 0; cut < packed.size(); ++cut) EXPECT_FALSE(UnpackBlobs(packed.substr(0, cut))) << "cut at " << cut;
    EXPECT_FALSE(UnpackBlobs("QUILO-OUTBOX 1\nname\t99\nshort\nEND\n"));
    EXPECT_FALSE(UnpackBlobs("something else"));
    for (const char* mangled : {"QUILO-OUTBOX 1\nname\n5\tabcde\nEND\n", "QUILO-OUTBOX 1\nname\tx\nabcde\nEND\n",
                                "QUILO-OUTBOX 1\nname\t5z\nabcde\nEND\n", "QUILO-OUTBOX 1\nname\t3\nabcde\nEND\n",
                                "QUILO-OUTBOX 1\nname\t5\nabcde\nEND\nmore"})
        EXPECT_FALSE(UnpackBlobs(mangled)) << mangled;
}

TEST(UploadOutbox, AnExportsMomentIsNoChange) {
    const std::string a = R"(<ResultList iofVersion="3.0" createTime="2026-12-06T12:00:00+09:00"><x/></ResultList>)";
    const std::string b = R"(<ResultList iofVersion="3.0" createTime="2026-12-06T12:05:00+09:00"><x/></ResultList>)";
    const std::string c = R"(<ResultList iofVersion="3.0" createTime="2026-12-06T12:05:00+09:00"><y/></ResultList>)";
    EXPECT_EQ(ContentHash(a), ContentHash(b));
    EXPECT_NE(ContentHash(b), ContentHash(c));
    EXPECT_NE(ContentHash("page 1"), ContentHash("page 2"));
    // Only an export's own moment, near its head, is left out.
    const std::string far = std::string(2000, ' ');
    EXPECT_NE(ContentHash(far + a), ContentHash(far + b));
}

TEST(UploadReasons, AnAnswerSaysWhatItMeans) {
    for (const auto& [status, text] :
         std::vector<std::pair<int, std::string>>{{401, "HTTP 401：ユーザー名かパスワードが違います"},
                                                  {403, "HTTP 403：ユーザー名かパスワードが違います"},
                                                  {404, "HTTP 404：URL が見つかりません"},
                                                  {507, "HTTP 507：容量が足りません"},
                                                  {500, "HTTP 500"}})
        EXPECT_EQ(StatusText(status), text);
}

// Exchanges that end without an answer, as the operator reads them.
TEST(UploadReasons, AnExchangeWithoutAnAnswerSaysWhy) {
    test::Receiver rx(test::Receiver::Kind::Iof);
    std::atomic<bool> stop{false};
    HttpClient client({2, 2}, &stop);
    HttpRequest bad;
    bad.url = "http://[::1/in"; // an unclosed address
    EXPECT_EQ(client.Send(bad).failure, "URL が正しくありません");
    HttpRequest fine;
    fine.url = rx.Url();
    fine.body = "<x/>";
    stop = true; // quitting
    const HttpReply r = client.Send(fine);
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(r.failure, "中断しました");
    stop = false;
    EXPECT_TRUE(client.Send(fine).answered); // the same client still works after both
}

// What the history says for a setting that cannot work and for a refused password.
TEST(UploadReasons, NameWhatTheOperatorCanMend) {
    test::Receiver rx(test::Receiver::Kind::Iof);
    rx.Expect({{"authorization", "Basic Y2x1YjpyaWdodA=="}}); // club:right
    struct Case {
        std::string url, password, reason;
    };
    for (const Case& c :
         {Case{"ftp://host.example/in", "right", "IofUploadUrl は http:// か https:// で始まるURLにしてください"},
          Case{rx.Url(), "wrong", "HTTP 401：ユーザー名かパスワードが違います"}}) {
        IniFile ini;
        ini.LoadText("IofUploadUrl=" + c.url + "\r\nIofUploadUser=club\r\nIofUploadPassword=" + c.password + "\r\n");
        test::TempDir dir;
        UploaderOptions o;
        o.outbox = dir.Path() + "/Outbox";
        o.targets = UploadTargetsFrom(ini);
        o.firstPause = 20ms;
        Uploader up(o);
        test::ServeEvent ev;
        up.Publish(ev.Snapshot(1));
        std::vector<UploadNote> notes;
        ASSERT_TRUE(test::Receiver::WaitFor(
            [&] {
                for (UploadNote& n : up.TakeNotes()) notes.push_back(std::move(n));
                return !notes.empty();
            },
            5000));
        EXPECT_EQ(notes[0].line, FailedLine(ShownUrl(c.url), c.reason, 0min));
        EXPECT_EQ(notes[0].line.find(c.password), std::string::npos);
    }
}

} // namespace
} // namespace quilo
