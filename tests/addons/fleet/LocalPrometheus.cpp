#include "LocalPrometheus.h"

#include <PrometheusClient.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FleetTesting.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const server = "prometheus";
const char* const exporter = "prometheus-node-exporter";

std::string FindProgram(const std::string& name)
{
  const char* path = std::getenv("PATH");
  std::string folders = std::string(path != nullptr ? path : "") + ":/usr/bin:/usr/sbin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string file = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(file.c_str(), X_OK) == 0)
      return file;
    start = end + 1;
  }
  return {};
}

// A loopback port nothing listened on a moment ago. Not every program can
// be told port 0 and say which port it took, so a port is picked and
// given; the rare program that loses it to another in between fails to
// start, and is started again on another.
int FreePort()
{
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
      && getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (probe >= 0)
    close(probe);
  return port;
}

// Starts words, reading nothing and writing to log; its id, 0 when it did
// not start.
pid_t Spawn(std::vector<std::string> words, const std::string& log)
{
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int status = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return status == 0 ? pid : 0;
}

bool Running(pid_t pid)
{
  return waitpid(pid, nullptr, WNOHANG) == 0;
}

// Ends pid: politely, then, after five seconds, not.
void End(pid_t pid)
{
  if (kill(pid, SIGTERM) != 0)
    return;
  for (const Clock::time_point end = Clock::now() + 5s; Clock::now() < end;) {
    if (!Running(pid))
      return;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

} // namespace

std::string LocalPrometheus::Missing(bool guarded)
{
  std::vector<const char*> programs = {server, exporter};
  if (guarded)
    programs.push_back("openssl");
  for (const char* program : programs) {
    if (FindProgram(program).empty())
      return program;
  }
  return {};
}

LocalPrometheus::LocalPrometheus()
{
  char name[] = "/tmp/local-prometheus-XXXXXX";
  folder = mkdtemp(name);
}

LocalPrometheus::~LocalPrometheus()
{
  for (const auto& [port, pid] : processes)
    End(pid);
  std::filesystem::remove_all(folder);
}

FleetSettings LocalPrometheus::ServerAt(int port) const
{
  FleetSettings settings = SettingsFor((guard ? "https" : "http") + std::string("://127.0.0.1:")
                                       + std::to_string(port));
  if (guard) {
    settings.username = guard->username;
    settings.password = guard->password;
    settings.caFile = Certificate();
  }
  return settings;
}

bool LocalPrometheus::WriteGuard(const Guard& guard) const
{
  const std::string key = folder + "/server.key";
  const std::vector<std::string> words = {FindProgram("openssl"), "req", "-x509", "-newkey", "rsa:2048",
                                    "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                    "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out",
                                    Certificate()};
  const pid_t pid = Spawn(words, folder + "/openssl.log");
  int status = 0;
  if (pid == 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return false;
  // The server keeps bcrypt hashes of its users' passwords.
  const char* salt = crypt_gensalt("$2b$", 5, nullptr, 0);
  const char* hash = salt != nullptr ? crypt(guard.password.c_str(), salt) : nullptr;
  if (hash == nullptr || hash[0] == '*')
    return false;
  std::ofstream(folder + "/web.yml") << "tls_server_config:\n  cert_file: " << Certificate()
                                     << "\n  key_file: " << key << "\nbasic_auth_users:\n  "
                                     << guard.username << ": '" << hash << "'\n";
  return true;
}

int LocalPrometheus::Start(std::vector<std::string> arguments, const std::string& log,
                           const std::string& path, bool server)
{
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = FreePort();
    if (port == 0)
      continue;
    std::vector<std::string> words = arguments;
    for (std::string& word : words) {
      if (const size_t at = word.find("{port}"); at != std::string::npos)
        word.replace(at, 6, std::to_string(port));
    }
    const pid_t pid = Spawn(words, folder + "/" + log);
    if (pid == 0)
      return 0;
    // Answering on the port while still running: had another program
    // taken the port, this one would have ended.
    PrometheusClient client(server ? ServerAt(port)
                                   : SettingsFor("http://127.0.0.1:" + std::to_string(port)));
    for (const Clock::time_point end = Clock::now() + 20s; Clock::now() < end && Running(pid);) {
      if (client.Get(path).outcome == HttpReply::Outcome::Answered) {
        std::this_thread::sleep_for(100ms);
        if (!Running(pid))
          break;
        processes[port] = pid;
        return port;
      }
      std::this_thread::sleep_for(50ms);
    }
    End(pid);
  }
  return 0;
}

int LocalPrometheus::StartExporter(const std::string& procfs, const std::string& sysfs)
{
  return Start({FindProgram(exporter), "--web.listen-address=127.0.0.1:{port}",
                "--collector.disable-defaults", "--collector.cpu", "--collector.meminfo",
                "--collector.uname", "--path.procfs=" + procfs, "--path.sysfs=" + sysfs, "--log.level=warn"},
               "exporters.log", "/metrics", false);
}

void LocalPrometheus::StopExporter(int port)
{
  const auto process = processes.find(port);
  if (process == processes.end())
    return;
  End(process->second);
  processes.erase(process);
}

bool LocalPrometheus::StartServer(const std::vector<Target>& targets, const std::string& interval,
                                  const std::optional<Guard>& guarded)
{
  guard = guarded;
  if (guard && !WriteGuard(*guard))
    return false;
  std::ofstream config(folder + "/prometheus.yml");
  config << "global:\n  scrape_interval: " << interval << "\n  scrape_timeout: " << interval
         << "\nscrape_configs:\n";
  std::map<std::string, std::vector<const Target*>> jobs;
  for (const Target& target : targets)
    jobs[target.job].push_back(&target);
  for (const auto& [job, members] : jobs) {
    config << "  - job_name: " << job << "\n    static_configs:\n";
    for (const Target* target : members)
      config << "      - targets: ['127.0.0.1:" << target->port << "']\n        labels: {instance: '"
             << target->instance << "'}\n";
  }
  config.close();
  std::vector<std::string> arguments = {FindProgram(server), "--config.file=" + folder + "/prometheus.yml",
                                        "--storage.tsdb.path=" + folder + "/data",
                                        "--web.listen-address=127.0.0.1:{port}", "--log.level=warn"};
  if (guard)
    arguments.push_back("--web.config.file=" + folder + "/web.yml");
  serverPort = Start(arguments, "prometheus.log", "/-/ready", true);
  return serverPort != 0;
}

std::optional<std::map<std::string, double>> LocalPrometheus::Query(const std::string& promql) const
{
  PrometheusClient client(Server());
  const HttpReply reply = client.Query(promql);
  if (reply.outcome != HttpReply::Outcome::Answered)
    return std::nullopt;
  const VectorReply vector = ParseVectorReply(reply.body);
  if (vector.problem != nullptr)
    return std::nullopt;
  std::map<std::string, double> samples;
  for (const InstanceSample& sample : vector.samples)
    samples[sample.instance] = sample.value;
  return samples;
}

bool LocalPrometheus::WaitForSamples(const std::string& promql, size_t count,
                                     std::chrono::seconds timeout) const
{
  return Within(timeout, [&] {
    const auto samples = Query(promql);
    return samples && samples->size() == count;
  });
}
