// quilo-serve's uploader killed at random: card reads arrive in the finish log while the
// receivers are quick, slow (a message in flight) or silent, and the program is killed
// with SIGKILL and started again, eight times a run. At the end the MOP receiver's
// picture and the IOF receiver's last result list are those of a fresh start on the
// final folder; no MOPDiff went against a picture the receiver did not hold, a message
// cut by a kill is followed by a MOPComplete, every body passed its schema, and the
// event folder holds only what the test wrote besides Outbox/.
// Seeded: QUILO_UPLOAD_KILL_SEED repeats a run.
#include "core/Files.h"
#include "results/IofStartList.h"
#include "results/IofXml.h"
#include "station/Follower.h"
#include "upload/Mop.h"

#include "Clock.h"
#include "MopReceiverModel.h"
#include "Receiver.h"
#include "TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

extern char** environ;

namespace quilo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Fault;
using test::Receiver;

constexpr int kSteps = 10;
constexpr int kKillsInSteps = 7;                                            // and one more once the faults are off
constexpr const char* kIofAuthorization = "Basic aW9mLXVzZXI6aW9mLXBhc3M="; // iof-user:iof-pass

std::uint64_t Seed() {
    if (const char* s = std::getenv("QUILO_UPLOAD_KILL_SEED")) return std::strtoull(s, nullptr, 10);
    return std::random_device{}();
}

std::string Hms(int s) {
    char t[16];
    std::snprintf(t, sizeof t, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return t;
}

// A zone whose clock shows about noon: the child confirms every result there as the
// test's fixed noon does, whatever the hour of the run (the test takes the zone too, for
// the offsets the IOF times carry).
std::string NoonZone() {
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    return "QLO" + std::to_string(utc.tm_hour - 12);
}

class LocalZone {
public:
    explicit LocalZone(const std::string& zone) {
        if (const char* tz = std::getenv("TZ")) before_ = tz;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    ~LocalZone() {
        if (before_) ::setenv("TZ", before_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> before_;
};

// quilo-serve on the event folder, stderr (its history) appended to a log.
class Serve {
public:
    Serve(std::string folder, std::string log, const std::string& zone) : folder_(std::move(folder)), log_(std::move(log)) {
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("TZ=", 0) != 0) env_.push_back(*e);
        env_.push_back("TZ=" + zone);
    }
    ~Serve() { Kill(); }

    void Start() {
        std::vector<std::string> args = {QUILO_SERVE_EXE,     "--port", "0", "--address", "127.0.0.1", "--outbox",
                                         folder_ + "/Outbox", folder_};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(null, 1);
            ::dup2(log, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    // False when it had ended by itself.
    bool Kill() {
        if (pid_ <= 0) return true;
        int status = 0;
        const bool running = ::waitpid(pid_, &status, WNOHANG) == 0;
        if (running) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return running;
    }
    // The exit status after SIGTERM, -1 when it did not end within two seconds.
    int Terminate() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200; ++i, std::this_thread::sleep_for(10ms)) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

private:
    std::string folder_, log_;
    std::vector<std::string> env_;
    pid_t pid_ = -1;
};

std::string WithoutCreateTime(const std::string& xml) {
    static const std::regex createTime(R"( createTime="[^"]*")");
    return std::regex_replace(xml, createTime, "");
}

bool Is(const std::string& body, const char* root) { return body.find(std::string("<") + root) != std::string::npos; }

// A competitor as a receiver's page shows it: the club by name.
using Row = std::tuple<int, std::string, int, std::string, int, long long, long long>;
std::vector<Row> Rows(const mop::Event& e) {
    std::map<int, std::string> clubs;
    for (const mop::Org& o : e.orgs) clubs[o.id] = o.name;
    std::vector<Row> rows;
    for (const mop::Competitor& c : e.competitors)
        rows.emplace_back(c.id, c.name, c.cls, c.org ? clubs[c.org] : "", c.stat, c.st, c.rt);
    return rows;
}

struct Case {
    const char* name;
    bool faults; // receivers slow or silent at times
};

class UploadKillTest : public ::testing::TestWithParam<Case> {
protected:
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        written_[name] = test::Cp932Bytes(lines);
        test::WriteBytes(dir_.File(name), written_[name]);
    }
    // One whole line in one write, as the finish PC's station appends.
    void Append(const std::string& line) {
        const std::string bytes = line + "\r\n";
        const int fd = ::open(dir_.File("Regnly.log").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        written_["Regnly.log"] += bytes;
    }
    // "" when every file but Outbox/ is what the test wrote, byte for byte.
    std::string FolderAsWritten() const {
        std::map<std::string, std::string> found;
        for (auto it = fs::recursive_directory_iterator(dir_.Path()); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = fs::relative(it->path(), dir_.Path()).string();
            if (name == "Outbox") it.disable_recursion_pending();
            else if (it->is_regular_file()) found[name] = test::ReadBytes(it->path().string());
            else found[name] = "(not a file)";
        }
        std::string what;
        for (const auto& [name, bytes] : found)
            if (!written_.count(name) || written_.at(name) != bytes) what += " " + name;
        for (const auto& [name, bytes] : written_)
            if (!found.count(name)) what += " " + name + "(gone)";
        return what.empty() ? "" : "changed in the event folder:" + what;
    }
    // "" when no target's folder holds more than one state waiting (a newer one replaces
    // it whole; the temporary file of a write the kill cut is no state).
    std::string OneWaitingEach() const {
        std::string what;
        for (const char* target : {"iof", "mop"}) {
            const fs::path box = fs::path(dir_.Path()) / "Outbox" / target;
            if (!fs::is_directory(box)) continue;
            std::string names;
            int count = 0;
            for (const auto& e : fs::directory_iterator(box)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("waiting", 0) == 0 && !name.ends_with(kTempSuffix)) ++count, names += " " + name;
            }
            if (count > 1) what += std::string(" ") + target + ":" + names;
        }
        return what.empty() ? "" : "more than one waiting file:" + what;
    }
    bool OutboxIdle() const {
        for (const char* name : {"iof/waiting", "mop/waiting", "mop/unsure"})
            if (fs::exists(fs::path(dir_.Path()) / "Outbox" / name)) return false;
        return true;
    }
    std::string LogTail() const {
        const std::string log = test::ReadBytes(logDir_.File("serve.log"));
        return log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }

    test::TempDir dir_, logDir_;
    std::map<std::string, std::string> written_;
};

// The receiver's picture after every accepted body, and what went wrong on the way: a
// diff first, a diff record the receiver already held as it is (the sender's base was
// not the receiver's), a body that is no document.
struct Replay {
    test::MopReceiverModel model;
    std::vector<std::string> problems;
};
Replay ReplayMop(const std::vector<std::string>& accepted) {
    Replay r;
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        const std::string& body = accepted[i];
        if (Is(body, "MOPDiff")) {
            if (i == 0) r.problems.push_back("the first body is a diff on nothing");
            test::MopReceiverModel diff;
            diff.Apply(body);
            for (const auto& [id, c] : diff.Competitors()) {
                const auto held = r.model.Competitors().find(id);
                if (held != r.model.Competitors().end() && held->second == c)
                    r.problems.push_back("diff #" + std::to_string(i) + " resends competitor " + std::to_string(id));
            }
            for (const auto& [id, c] : diff.Classes())
                if (r.model.Classes().count(id) && r.model.Classes().at(id) == c)
                    r.problems.push_back("diff #" + std::to_string(i) + " resends class " + std::to_string(id));
        }
        if (!r.model.Apply(body)) r.problems.push_back("body #" + std::to_string(i) + " is no MOP document");
    }
    return r;
}

TEST_P(UploadKillTest, WhatTheReceiversHoldIsAFreshStartsAfterEveryKill) {
    const Case& param = GetParam();
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("QUILO_UPLOAD_KILL_SEED=" + std::to_string(seed));
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    const auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto t0 = std::chrono::steady_clock::now();

    Receiver iof(Receiver::Kind::Iof), mop(Receiver::Kind::Mop);
    iof.Expect({{"authorization", kIofAuthorization}});
    mop.Expect({{"competition", "4711"}, {"pwd", "mop-pass"}});

    // Three classes; clubs shared, one without; one absent; reads of every kind.
    const std::vector<std::vector<int>> courses = {{31, 32, 33}, {41, 42}, {51}};
    Write("Control.dat",
          {"**:M21", "1:31", "2:32", "3:33", "99:100", "**:W21", "1:41", "2:42", "99:100", "**:M12", "1:51", "99:100"});
    const char* const clubs[] = {"東京OLC", "大阪OLC", "", "京都OLK", "横浜OC"};
    const char* const classNames[] = {"M21", "W21", "M12"};
    std::vector<std::string> startList, reads;
    const int competitors = 18;
    for (int i = 0; i < competitors; ++i) {
        const int c = i % 3;
        const std::string card = std::to_string(10001 + i);
        startList.push_back(card + "," + classNames[c] + "," + Hms(10 * 3600 + i * 120) + "," + std::to_string(101 + i) +
                            ",選手　" + std::to_string(i) + "," + std::to_string(i % 4) + "," + clubs[uniform(0, 4)]);
        if (i == 4) continue; // absent
        std::string line = "1,2,3,4,5,(" + card + ")";
        const int kind = uniform(0, 9); // 0: a control missed, 1: over the time limit
        int t = 0;
        for (std::size_t p = 0; p < courses[c].size(); ++p) {
            t += uniform(120, 900);
            if (kind != 0 || p != 0) line += "," + std::to_string(courses[c][p]) + "," + Hms(t);
        }
        line += ",100," + Hms(kind == 1 ? 3 * 3600 : t + uniform(30, 300));
        reads.push_back(line);
    }
    Write("Startlst.dat", startList);
    Write("Change.dat", {"欠席/10005"});
    Write("Regnly.log", {});
    Write("Quilo.ini",
          {"EventName=送信テスト大会", "EventDate=2026-12-06", "IofUploadUrl=" + iof.Url(), "IofUploadUser=iof-user",
           "IofUploadPassword=iof-pass", "MopUrl=" + mop.Url(), "MopCompetition=4711", "MopPassword=mop-pass"});
    std::shuffle(reads.begin(), reads.end(), rng);

    std::vector<bool> killAfter(kSteps, false);
    std::fill(killAfter.begin(), killAfter.begin() + kKillsInSteps, true);
    std::shuffle(killAfter.begin(), killAfter.end(), rng);

    // Per run of the program: the MOP requests it made (from, to) and whether one of them
    // was cut by the kill or left unanswered (in flight when it died).
    struct Life {
        std::size_t from = 0, to = 0;
        bool cut = false;
    };
    std::vector<Life> lives;
    const std::string zone = NoonZone();
    Serve serve(dir_.Path(), logDir_.File("serve.log"), zone);
    const auto start = [&] {
        lives.push_back({mop.Requests().size(), 0, false});
        serve.Start();
    };
    const auto kill = [&] {
        EXPECT_TRUE(serve.Kill()) << "quilo-serve ended by itself\n" << LogTail();
        // The receiver sees the closed connections within its 20 ms tick (a busy machine
        // given ten of them): what it records after this belongs to the next run.
        std::this_thread::sleep_for(250ms);
        const std::vector<test::ReceivedRequest> requests = mop.Requests();
        Life& life = lives.back();
        life.to = requests.size();
        for (std::size_t i = life.from; i < life.to; ++i) life.cut |= !requests[i].accepted;
        EXPECT_EQ(OneWaitingEach(), "");
        EXPECT_EQ(FolderAsWritten(), "");
    };

    start();
    std::size_t next = 0;
    for (int step = 0; step < kSteps; ++step) {
        const std::size_t until = reads.size() * static_cast<std::size_t>(step + 1) / kSteps;
        for (; next < until; ++next) Append(reads[next]);
        if (param.faults) {
            for (Receiver* r : {&iof, &mop}) {
                const int f = uniform(0, 9);
                r->SetFault(f < 5 ? Fault::None : f < 8 ? Fault::Slow : Fault::Timeout, "ERROR", uniform(300, 1500));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, 1500)));
        if (killAfter[static_cast<std::size_t>(step)]) {
            kill();
            start();
        }
    }
    // The last kill with the receivers well: whatever was held is sent again at once.
    iof.SetFault(Fault::None);
    mop.SetFault(Fault::None);
    std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, 1500)));
    kill();
    start();

    // What a fresh start on the final folder shows, at the child's hour.
    const LocalZone local(zone);
    Follower fresh(dir_.Path(), test::FixedClock(12, 0, 0));
    fresh.Start();
    const auto snap = fresh.Followed().Snapshot();
    ASSERT_TRUE(snap);
    mop::ClubIds clubIds;
    const mop::Event expected = mop::FromSnapshot(*snap, clubIds);
    ASSERT_EQ(expected.competitors.size(), static_cast<std::size_t>(competitors));
    const std::string results = WithoutCreateTime(BuildIofResultList(*snap));
    const std::string starts = WithoutCreateTime(BuildIofStartList(*snap));
    const auto lastOf = [&iof](const char* root) {
        std::string last;
        for (const std::string& body : iof.AcceptedBodies())
            if (Is(body, root)) last = body;
        return WithoutCreateTime(last);
    };
    const auto settled = [&] {
        const mop::Event picture = ReplayMop(mop.AcceptedBodies()).model.Picture();
        return OutboxIdle() && Rows(picture) == Rows(expected) && lastOf("ResultList") == results;
    };
    EXPECT_TRUE(Receiver::WaitFor(settled, 15000)) << "the receivers did not settle\n" << LogTail();
    std::this_thread::sleep_for(300ms); // nothing more is to come
    EXPECT_EQ(serve.Terminate(), 0);
    lives.back().to = mop.Requests().size();

    const Replay replay = ReplayMop(mop.AcceptedBodies());
    EXPECT_EQ(replay.problems, std::vector<std::string>());
    const mop::Event picture = replay.model.Picture();
    EXPECT_EQ(Rows(picture), Rows(expected));
    EXPECT_EQ(picture.classes, expected.classes);
    EXPECT_EQ(picture.name, expected.name);
    EXPECT_EQ(picture.date, expected.date);
    EXPECT_EQ(lastOf("ResultList"), results);
    EXPECT_EQ(lastOf("StartList"), starts);

    const std::vector<test::ReceivedRequest> mopRequests = mop.Requests();
    const std::vector<test::ReceivedRequest> iofRequests = iof.Requests();
    for (const auto* requests : {&mopRequests, &iofRequests})
        for (const test::ReceivedRequest& r : *requests) EXPECT_EQ(r.invalid, "") << r.body.substr(0, 400);
    // A message cut by a kill leaves the receiver's picture unknown: the next one taken is whole.
    for (std::size_t k = 0; k + 1 < lives.size(); ++k) {
        if (!lives[k].cut) continue;
        for (std::size_t i = lives[k].to; i < mopRequests.size(); ++i) {
            if (!mopRequests[i].accepted) continue;
            EXPECT_TRUE(Is(mopRequests[i].body, "MOPComplete")) << "after kill " << k + 1 << ", request #" << i;
            break;
        }
    }
    EXPECT_EQ(OneWaitingEach(), "");
    EXPECT_EQ(FolderAsWritten(), "");
    EXPECT_EQ(lives.size(), static_cast<std::size_t>(kKillsInSteps + 2));
    const auto cut = std::count_if(lives.begin(), lives.end(), [](const Life& l) { return l.cut; });
    std::cout << "[ seed " << seed << " ] " << lives.size() - 1 << " kills (" << cut << " with a MOP message in flight), "
              << mopRequests.size() << " MOP and " << iofRequests.size() << " IOF requests, "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()
              << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Kills, UploadKillTest,
                         ::testing::Values(Case{"ReceiversWell", false}, Case{"ReceiversSlowOrSilent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quilo
