// tv-nginx-site: nginx serving a folder on a free loopback port, for scripts
// (the end-to-end tests under Wine).
//
//   tv-nginx-site start <dir> --root <folder> [--port n] [--directives "..."]
//       starts nginx with its configuration, pid file, logs and temporary
//       files in <dir>; returns once it answers. <dir>/site.txt then holds
//       "port=<n>" and "url=<origin>", <dir>/nginx.pid its process id;
//       <dir>/access.log gets one line per request, tab-separated (the
//       fields of NginxRequest, in their order).
//   tv-nginx-site stop <dir>
//       stops the one started there.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/nginx_site.h"

namespace {

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr,
               "tv-nginx-site: %s\n"
               "usage: tv-nginx-site start <dir> --root <folder> [--port n] [--directives text]\n"
               "       tv-nginx-site stop <dir>\n",
               why.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage("missing command or folder");
  const std::string command = argv[1];
  const std::string dir = argv[2];
  if (command == "stop") {
    tv::test::NginxSite::stopStarted(dir);
    return 0;
  }
  if (command != "start") usage("unknown command " + command);

  tv::test::NginxSite::Options options;
  options.directory = dir;
  options.detached = true;
  for (int i = 3; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) usage(name + " needs a value");
    const std::string value = argv[++i];
    if (name == "--root")
      options.root = value;
    else if (name == "--port")
      options.port = std::atoi(value.c_str());
    else if (name == "--directives")
      options.serverDirectives = value;
    else
      usage("unknown option " + name);
  }
  if (options.root.empty()) usage("start needs --root");

  tv::test::NginxSite site(options);
  if (!site.running()) {
    std::fprintf(stderr, "tv-nginx-site: %s\n", site.failure().c_str());
    return 1;
  }
  site.detach();
  std::ofstream info(dir + "/site.txt", std::ios::trunc);
  info << "port=" << site.port() << "\nurl=" << site.url() << "\n";
  info.close();
  std::printf("%s\n", site.url().c_str());
  return info ? 0 : 1;
}
