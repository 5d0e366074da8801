/*
 * Serves the page and a JSON API over HTTP, and holds the one open diagram with its build, its run
 * and the link to the running program's monitor. civetweb's threads enter through on_request(),
 * which checks the Host and Origin headers; handle() then checks the token and reads the body, and
 * api() does the work under mutex_. The usual order is open or save, build, run, then repeated
 * status requests, since it is status() that finds the monitor's address in the program's output
 * and connects link_. Live writes and watched values pass through that link.
 */
#include "studio.hpp"

#include <civetweb.h>
#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "assets.hpp"
#include "catalogue_json.hpp"
#include "checker.hpp"
#include "diagram_doc.hpp"
#include "job.hpp"
#include "monitor_link.hpp"
#include "project.hpp"

namespace orvel::studio {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxBody = 4 << 20;  // a diagram of thousands of blocks

// A diagram nests a few levels (blocks, a matrix's rows); a body nested
// deeper is refused before parsing, since the tree is walked recursively.
constexpr int kMaxDepth = 32;
// Counts brackets outside strings and stops at the first one too deep: with a limit of 2, "[[["
// fails at the third. Unbalanced text can pass, as the parser rejects it afterwards.
bool nesting_within(const std::string& text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Steps over the escaped character, so that \" does not end the string and let the brackets
      // after it be miscounted.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

bool same_token(const std::string& given, const std::string& token) {
  // Also keeps given[i] below in range. The loop then looks at all characters instead of stopping
  // at the first difference, so its time does not tell how many leading ones were right.
  if (given.size() != token.size()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < token.size(); ++i)
    diff |= static_cast<unsigned>(given[i] ^ token[i]);
  return diff == 0;
}

std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  // Tells a file that could not be opened from an empty one: both return "", but only the empty
  // one sets ok.
  ok = static_cast<bool>(in) || in.eof();
  return s.str();
}

void send(mg_connection* conn, int status, const char* mime, const std::string& body) {
  const char* reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : status == 403 ? "Forbidden"
                       : status == 404 ? "Not Found" : status == 409 ? "Conflict"
                       : status == 413 ? "Payload Too Large" : "Error";
  mg_printf(conn,
            "HTTP/1.1 %d %s\r\nContent-Type: %s; charset=utf-8\r\nContent-Length: %zu\r\n"
            "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
            "Content-Security-Policy: default-src 'self'; img-src 'self' data:; frame-src http://127.0.0.1:* http://localhost:*\r\n"
            "Connection: close\r\n\r\n",
            status, reason, mime, body.size());
  // Written by length and not through a format, so a body with zero bytes in it, such as an image,
  // goes out whole.
  mg_write(conn, body.data(), body.size());
}

void send_json(mg_connection* conn, int status, const Json& body) {
  send(conn, status, "application/json", body.dump());
}

void send_error(mg_connection* conn, int status, const std::string& message) {
  send_json(conn, status, Json{{"error", message}});
}

}  // namespace

// start() must have succeeded before url() means anything, because the port and the token are set
// there. The members above mutex_ are filled by start() and only read by the request code; those
// below it change with requests.
class Studio {
 public:
  explicit Studio(StudioOptions o) : options_(std::move(o)) {}
  ~Studio() {
    link_.close();
    run_.stop(1000);
    build_.stop(1000);
    // Waits for the server's threads to finish, so no handler can touch the members that are
    // destroyed after this body. ctx_ is null when start() failed before or while listening.
    if (ctx_ != nullptr) mg_stop(ctx_);
    mg_exit_library();
  }

  bool start();
  std::string url() const {
    return "http://" + (options_.address == "0.0.0.0" ? std::string("127.0.0.1") : options_.address) +
           ":" + std::to_string(port_) + "/?token=" + token_;
  }

 private:
  static int on_request(mg_connection* conn, void* self);
  bool allowed_host(const char* host) const;
  int handle(mg_connection* conn, const std::string& method, const std::string& uri);
  int api(mg_connection* conn, const std::string& method, const std::string& uri, const Json& body);
  Json status();
  bool load(const std::string& path, std::string& error);
  std::string diagram_directory() const {
    return diagram_.empty() ? fs::current_path().string() : fs::path(diagram_).parent_path().string();
  }

  StudioOptions options_;
  orvel::gen::Catalogue catalogue_;
  std::string catalogue_json_;
  std::string token_;
  mg_context* ctx_ = nullptr;
  int port_ = 0;

  std::mutex mutex_;  // everything below
  std::string diagram_;        // absolute path, "" before the first save of a new diagram
  std::string original_text_;  // the file as read or last saved
  Json doc_ = Json::object();
  // Filled by a build request and used by later runs; opening another diagram does not change it.
  ProjectPaths project_;
  Job build_, run_;
  MonitorLink link_;
  std::string monitor_url_;
  // The list last sent to the monitor, kept so that repeated polls with the same signals send
  // nothing.
  std::vector<int> watched_;
};

bool Studio::start() {
  const std::string catalogue_path =
      options_.catalogue.empty() ? orvel::gen::default_catalogue_path() : options_.catalogue;
  try {
    catalogue_ = orvel::gen::load_catalogue(catalogue_path);
  } catch (const orvel::gen::Failure& f) {
    std::fprintf(stderr, "orvel-studio: %s\n", f.what());
    return false;
  }
  // Turned into text once, since the catalogue does not change while the studio runs.
  catalogue_json_ = catalogue_to_json(catalogue_).dump();
  if (!options_.diagram.empty()) {
    std::string error;
    if (!load(options_.diagram, error)) {
      std::fprintf(stderr, "orvel-studio: %s\n", error.c_str());
      return false;
    }
  }
  unsigned char random[16];
  // Without random bytes the token could be guessed, so the studio refuses to start.
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    std::fprintf(stderr, "orvel-studio: no random token: %s\n", std::strerror(errno));
    return false;
  }
  for (const unsigned char b : random) {
    char hex[3];
    // Two digits per byte make a token of 32 characters, which need no escaping in a URL or a
    // page.
    std::snprintf(hex, sizeof hex, "%02x", b);
    token_ += hex;
  }
  const std::string listen = options_.address + ":" + options_.port;
  const char* config[] = {"listening_ports", listen.c_str(), "num_threads", "8",
                          "request_timeout_ms", "10000", nullptr};
  mg_callbacks callbacks{};
  // A nonzero result tells civetweb the message has been dealt with, so it writes none to its own
  // log.
  callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
  mg_init_library(0);
  ctx_ = mg_start(&callbacks, this, config);
  if (ctx_ == nullptr) {
    std::fprintf(stderr, "orvel-studio: cannot listen on %s\n", listen.c_str());
    return false;
  }
  mg_set_request_handler(ctx_, "/", on_request, this);
  mg_server_port ports[1]{};
  // With port "0" the system picks the port, so the number is asked back from the server; the
  // option's text serves only when that fails.
  port_ = mg_get_server_ports(ctx_, 1, ports) == 1 ? ports[0].port : std::stoi(options_.port);
  return true;
}

bool Studio::load(const std::string& path, std::string& error) {
  bool ok = false;
  const std::string text = read_file(path, ok);
  std::error_code ec;
  if (!ok || fs::is_directory(path, ec)) {
    error = "cannot read " + path;
    return false;
  }
  Json doc;
  try {
    doc = yaml_to_doc(text);
  } catch (const std::runtime_error& e) {
    error = path + ":" + e.what();
    return false;
  }
  if (!doc.is_object()) {
    error = path + ": a diagram is a map with model, tsamp and blocks";
    return false;
  }
  // The members change only after all checks have passed, so a failed open leaves the current
  // diagram as it was. The path is made absolute and normal because a save compares it as text.
  diagram_ = fs::absolute(path, ec).lexically_normal().string();
  original_text_ = text;
  doc_ = std::move(doc);
  return true;
}

bool Studio::allowed_host(const char* host) const {
  if (host == nullptr) return false;
  const std::string port = ":" + std::to_string(port_);
  std::set<std::string> hosts = {"127.0.0.1" + port, "localhost" + port};
  if (options_.address != "0.0.0.0") hosts.insert(options_.address + port);
  return hosts.count(host) != 0 || (options_.address == "0.0.0.0" && std::string(host).size() > port.size() &&
                                    std::string(host).compare(std::string(host).size() - port.size(),
                                                              port.size(), port) == 0);
}

int Studio::on_request(mg_connection* conn, void* self_ptr) {
  auto* self = static_cast<Studio*>(self_ptr);
  const mg_request_info* ri = mg_get_request_info(conn);
  // A page of another site (or a rebound DNS name) reaches no handler.
  const char* host = mg_get_header(conn, "Host");
  if (!self->allowed_host(host)) {
    send(conn, 403, "text/plain", "This server answers only under its own address.\n");
    return 403;
  }
  const char* origin = mg_get_header(conn, "Origin");
  if (origin != nullptr && std::string(origin) != std::string("http://") + host) {
    send(conn, 403, "text/plain", "Requests from other sites are refused.\n");
    return 403;
  }
  // The handlers return the HTTP status they sent; a nonzero result tells civetweb that the
  // request is done.
  return self->handle(conn, ri->request_method, ri->local_uri != nullptr ? ri->local_uri : "/");
}

int Studio::handle(mg_connection* conn, const std::string& method, const std::string& uri) {
  const mg_request_info* ri = mg_get_request_info(conn);
  if (uri.rfind("/api/", 0) == 0) {
    // The API wants the token in a header of its own, which a page of another site cannot add
    // without the browser first asking this server for permission.
    const char* given = mg_get_header(conn, "X-Orvel-Token");
    if (given == nullptr || !same_token(given, token_)) {
      send_error(conn, 403, "this request needs the token of the URL orvel-studio printed");
      return 403;
    }
    Json body = Json::object();
    if (method == "POST") {
      // The length is negative when the request states none. It is tested before the string is
      // allocated, since the client chooses the number.
      if (ri->content_length < 0 || static_cast<std::size_t>(ri->content_length) > kMaxBody) {
        send_error(conn, 413, "a request body of at most 4 MiB, with its length, is needed");
        return 413;
      }
      std::string text(static_cast<std::size_t>(ri->content_length), '\0');
      std::size_t got = 0;
      while (got < text.size()) {
        // One read may return less than asked for, so it repeats until the stated length is there.
        // A connection that ends early leaves a shorter text, cut to size below.
        const int n = mg_read(conn, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      text.resize(got);
      if (!nesting_within(text, kMaxDepth)) {
        send_error(conn, 400, "the request nests deeper than a diagram does");
        return 400;
      }
      body = Json::parse(text, nullptr, false);
      // Text that does not parse gives a discarded value, which is no object either, so both cases
      // end here.
      if (!body.is_object()) {
        send_error(conn, 400, "the request body is not a JSON object");
        return 400;
      }
    } else if (method != "GET") {
      send_error(conn, 400, "GET or POST");
      return 400;
    }
    // Lets api() use at() and get() without testing each field: a missing key or a wrong type
    // throws and becomes a 400 here, and the lock in api() is released on the way.
    try {
      return api(conn, method, uri, body);
    } catch (const Json::exception& e) {
      send_error(conn, 400, std::string("malformed request: ") + e.what());
      return 400;
    }
  }
  char given[80] = "";
  // mg_get_var gives a negative result when the token is absent or too long for the buffer; the
  // real one has 32 characters and fits.
  if (ri->query_string == nullptr ||
      mg_get_var(ri->query_string, std::strlen(ri->query_string), "token", given, sizeof given) < 0 ||
      !same_token(given, token_)) {
    send(conn, 403, "text/plain", "This page needs the token of the URL orvel-studio printed.\n");
    return 403;
  }
  const std::string path = uri == "/" ? "/index.html" : uri;
  // Looks the path up in a table built into the program, so a request for an asset never opens a
  // file.
  for (std::size_t i = 0; i < kAssetCount; ++i) {
    const Asset& a = kAssets[i];
    if (path != a.path) continue;
    std::string body(reinterpret_cast<const char*>(a.data), a.size);
    // Puts the token into the page so that its scripts can send it back in the header. The token
    // has only hex digits, so a replacement cannot create a new marker and the search ends.
    for (std::size_t at; (at = body.find("@TOKEN@")) != std::string::npos;) body.replace(at, 7, token_);
    send(conn, 200, a.mime, body);
    return 200;
  }
  send(conn, 404, "text/plain", "Not found.\n");
  return 404;
}

Json Studio::status() {
  // The monitor's address is the line the program prints when it starts.
  if (run_.running() && monitor_url_.empty()) {
    const std::string out = run_.output();
    const std::size_t at = out.find("monitor: http://");
    if (at != std::string::npos) {
      const std::size_t end = out.find('\n', at);
      // The output may have been collected in the middle of the line, so the address is taken only
      // once its newline is there.
      if (end != std::string::npos) {
        monitor_url_ = out.substr(at + 9, end - at - 9);
        std::string error;
        link_.open(monitor_url_, error);
      }
    }
  }
  return Json{{"diagram", diagram_},
              {"build", {{"running", build_.running()}, {"status", build_.status()}, {"output", build_.output()}}},
              {"run", {{"running", run_.running()}, {"status", run_.status()}, {"output", run_.output()},
                       {"monitor", monitor_url_}, {"linked", link_.connected()}, {"periods", link_.periods()},
                       {"directory", project_.build_dir.empty() ? "" : (fs::path(project_.build_dir) / "run").string()}}}};
}

int Studio::api(mg_connection* conn, const std::string& method, const std::string& uri,
                const Json& body) {
  // Held for the whole request, so API requests run one at a time and a slow one, such as a stop
  // waiting out its grace time, delays the rest. status() and load() therefore take no lock:
  // std::mutex is not recursive.
  std::lock_guard<std::mutex> lock(mutex_);
  if (method == "GET" && uri == "/api/catalogue") {
    send(conn, 200, "application/json", catalogue_json_);
    return 200;
  }
  if (method == "GET" && uri == "/api/diagram") {
    send_json(conn, 200, Json{{"path", diagram_}, {"doc", doc_}});
    return 200;
  }
  if (method == "GET" && uri == "/api/status") {
    send_json(conn, 200, status());
    return 200;
  }
  if (method == "POST" && uri == "/api/open") {
    std::string error;
    const std::string path = body.at("path").get<std::string>();
    // A relative path counts from the open diagram's directory, or from the working directory
    // while there is none.
    const std::string resolved = fs::path(path).is_absolute() ? path : (fs::path(diagram_directory()) / path).string();
    if (!load(resolved, error)) {
      send_error(conn, 400, error);
      return 400;
    }
    send_json(conn, 200, Json{{"path", diagram_}, {"doc", doc_}});
    return 200;
  }
  // Tested once for both requests, so their branches below can take doc as an object.
  if ((uri == "/api/check" || uri == "/api/save") && !(body.contains("doc") && body["doc"].is_object())) {
    send_error(conn, 400, "the request needs \"doc\": the diagram as an object");
    return 400;
  }
  if (method == "POST" && uri == "/api/subsystem") {
    // What an instance of a subsystem file needs: its ports and parameters.
    const std::string file = body.at("file").get<std::string>();
    const fs::path path = fs::path(file).is_absolute() ? fs::path(file) : fs::path(diagram_directory()) / file;
    std::error_code ec;
    const std::string ext = path.extension().string();
    // Checked before reading: a directory has no text, and opening a pipe could block the request
    // while it holds the lock.
    if ((ext != ".yaml" && ext != ".yml") || !fs::is_regular_file(path, ec)) {
      send_error(conn, 400, "no diagram file " + path.string());
      return 400;
    }
    bool ok = false;
    Json sub;
    try {
      sub = yaml_to_doc(read_file(path.string(), ok));
    } catch (const std::runtime_error& e) {
      send_error(conn, 400, path.string() + ":" + e.what());
      return 400;
    }
    if (!ok || !sub.is_object()) {
      send_error(conn, 400, "cannot read " + path.string());
      return 400;
    }
    // A missing key or one of another type becomes an empty list, so the page gets the same shape
    // for each file.
    const auto list = [&](const char* key) { return sub.contains(key) && sub[key].is_array() ? sub[key] : Json::array(); };
    send_json(conn, 200, Json{{"path", path.string()}, {"inputs", list("inputs")}, {"outputs", list("outputs")},
                              {"parameters", sub.contains("parameters") && sub["parameters"].is_object() ? sub["parameters"] : Json::object()},
                              {"description", sub.value("description", "")}});
    return 200;
  }
  if (method == "POST" && uri == "/api/check") {
    // Checks the diagram sent with the request and not doc_, so unsaved edits can be checked;
    // nothing is stored.
    const CheckResult r = check_doc(body.at("doc"), diagram_directory(), catalogue_);
    Json findings = Json::array();
    for (const Finding& f : r.findings)
      findings.push_back({{"line", f.line}, {"column", f.column}, {"message", f.message}, {"blocks", f.blocks}});
    send_json(conn, 200, Json{{"yaml", r.yaml}, {"findings", findings}});
    return 200;
  }
  if (method == "POST" && uri == "/api/save") {
    const Json& doc = body.at("doc");
    // Without a path the open diagram's own file is written; a new diagram has none, and the
    // request is refused.
    std::string path = body.contains("path") && body["path"].is_string() ? body["path"].get<std::string>() : diagram_;
    if (path.empty()) {
      send_error(conn, 400, "name the file to save the diagram in");
      return 400;
    }
    if (!fs::path(path).is_absolute()) path = (fs::path(diagram_directory()) / path).string();
    const std::string ext = fs::path(path).extension().string();
    if (ext != ".yaml" && ext != ".yml") {
      send_error(conn, 400, "a diagram file ends in .yaml or .yml");
      return 400;
    }
    // Saving over the open file also hands its last known text to text_to_save(); another file is
    // written from the document alone.
    const std::string text = path == diagram_ ? text_to_save(original_text_, doc) : doc_to_yaml(doc).text;
    // Written beside the target, so the rename stays within one file system and replaces the old
    // file in a single step. Until then the old file is untouched.
    const std::string tmp = path + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary);
      out << text;
      if (!out) {
        send_error(conn, 400, "cannot write " + path);
        return 400;
      }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
      fs::remove(tmp, ec);
      send_error(conn, 400, "cannot write " + path);
      return 400;
    }
    // Reached only after the rename, so a failed save leaves the studio's state alone. After
    // saving under a new name, that file is the open diagram.
    diagram_ = fs::absolute(path, ec).lexically_normal().string();
    original_text_ = text;
    doc_ = doc;
    send_json(conn, 200, Json{{"path", diagram_}});
    return 200;
  }
  if (method == "POST" && uri == "/api/build") {
    // Builds the diagram as last opened or saved, not one sent with the request, because cmake
    // reads it from the file.
    if (diagram_.empty() || !doc_.contains("model") || !doc_["model"].is_string()) {
      send_error(conn, 409, "save the diagram, with its model name, before building it");
      return 409;
    }
    // A run uses the program in the build directory, so it must not be rebuilt while it runs.
    if (build_.running() || run_.running()) {
      send_error(conn, 409, "a build or a run is going on");
      return 409;
    }
    project_.diagram = diagram_;
    project_.model = doc_["model"].get<std::string>();
    project_.package_dir = options_.package_dir.empty() ? installed_package_dir() : options_.package_dir;
    project_.build_dir = default_build_dir(diagram_, project_.model);
    // The FMU needs both the page's wish and an fmu key in the diagram.
    project_.fmu = body.value("fmu", false) && doc_.contains("fmu");
    if (project_.package_dir.empty()) {
      send_error(conn, 409, "the OrvelRT package is not installed next to orvel-studio (give --package DIR)");
      return 409;
    }
    if (!start_build(project_, build_)) {
      send_error(conn, 409, "cannot write the project in " + project_.build_dir);
      return 409;
    }
    send_json(conn, 200, status());
    return 200;
  }
  if (method == "POST" && uri == "/api/run") {
    // A build that was never started has status -1 and is refused like a failed one. What runs is
    // the last build, even if another diagram has been opened since.
    if (build_.running() || run_.running() || project_.build_dir.empty() || build_.status() != 0) {
      send_error(conn, 409, "build the model first (and wait for the build to end)");
      return 409;
    }
    std::vector<std::string> argv = {program_path(project_)};
    const Json& t = body.value("final_time", Json());
    if (t.is_number()) {
      std::ostringstream f;
      // 17 significant digits bring any double back unchanged: 0.1 is passed as
      // 0.10000000000000001.
      f.precision(17);
      f << t.get<double>();
      argv.insert(argv.end(), {"-f", f.str()});
    }
    if (body.value("realtime", false)) argv.push_back("-R");
    // Port 0 leaves the choice to the system, so the real port is known only from the line
    // status() looks for.
    argv.insert(argv.end(), {"-m", "127.0.0.1:0"});
    const fs::path dir = fs::path(project_.build_dir) / "run";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Forgets the earlier run before the new one starts: status() connects only while monitor_url_
    // is empty, and with watched_ cleared the page's signals are sent again to the new program.
    link_.close();
    monitor_url_.clear();
    watched_.clear();
    if (!run_.start(argv, dir.string())) {
      send_error(conn, 409, "cannot start " + argv[0]);
      return 409;
    }
    send_json(conn, 200, status());
    return 200;
  }
  if (method == "POST" && uri == "/api/stop") {
    run_.stop(2000);
    build_.stop(2000);
    send_json(conn, 200, status());
    return 200;
  }
  if (method == "POST" && uri == "/api/live") {
    const std::string param = body.at("param").get<std::string>();
    const double value = body.at("value").get<double>();
    // Success means only that the message was written; the model's answer comes back later among
    // the results of /api/watch.
    if (!link_.connected() || !link_.set(param, value)) {
      send_error(conn, 409, "no running model to write to");
      return 409;
    }
    send_json(conn, 200, Json{{"sent", true}});
    return 200;
  }
  if (method == "POST" && uri == "/api/watch") {
    std::vector<int> signals = body.at("signals").get<std::vector<int>>();
    if (signals.size() > 16) signals.resize(16);
    // Remembered only when the sending worked, so a list that arrives before the link is up is
    // tried again at the next poll.
    if (signals != watched_ && link_.watch(signals)) watched_ = signals;
    Json values = Json::object();
    // JSON keys are strings, so signal 3 appears under "3".
    for (const auto& [s, v] : link_.values()) values[std::to_string(s)] = v;
    Json results = Json::array();
    // take_results() empties the store, so an answer reaches only one poll; the page must not drop
    // it.
    for (const std::string& r : link_.take_results()) results.push_back(Json::parse(r, nullptr, false));
    const std::string model = link_.model_message();
    send_json(conn, 200, Json{{"values", values}, {"results", results},
                              {"model", model.empty() ? Json() : Json::parse(model, nullptr, false)}});
    return 200;
  }
  send_error(conn, 404, "no such request: " + method + " " + uri);
  return 404;
}

StudioPtr start_studio(const StudioOptions& options) {
  StudioPtr studio(new Studio(options));
  // On failure the pointer destroys the half-started Studio on return, so its destructor has to
  // cope with a server that never came up.
  if (!studio->start()) return nullptr;
  return studio;
}

std::string studio_url(const Studio& studio) { return studio.url(); }

// Defined here, where Studio is a complete type, so that users of the pointer need not see the
// class.
void StudioStop::operator()(Studio* studio) const { delete studio; }

}  // namespace orvel::studio
