// Writing the files of a world below its root folder through the platform's
// file functions, keeping the list of what was written.
#include "tools/worldgen/output.h"

#include <cstdio>

#include "platform/plat_files.h"

namespace worldgen {

static std::string host_path(const WorldOutput* out, const std::string& path) {
  std::string p = out->root;
  if (!p.empty() && p.back() != '/') p += '/';
  for (char c : path) p += c == '\\' ? '/' : c;
  return p;
}

bool out_open(WorldOutput* out, const std::string& root_path) {
  std::string root = root_path;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  out->root = root;
  out->files.clear();
  out->error.clear();
  // Every missing folder of the root path, from the top down.
  std::string partial;
  for (size_t i = 0; i <= root.size(); i++) {
    if (i == root.size() || root[i] == '/') {
      if (!partial.empty() && partial != "/" && !plat_make_folder(partial.c_str())) {
        out->error = "cannot create the folder " + partial;
        return false;
      }
    }
    if (i < root.size()) partial += root[i];
  }
  return true;
}

bool out_write(WorldOutput* out, const std::string& path, const std::string& bytes) {
  std::string full = host_path(out, path);
  // Folders below the root, one component at a time.
  for (size_t i = out->root.size() + 1; i < full.size(); i++) {
    if (full[i] == '/' && !plat_make_folder(full.substr(0, i).c_str())) {
      out->error = "cannot create the folder " + full.substr(0, i);
      return false;
    }
  }
  FILE* f = plat_fopen(full.c_str(), "wb");
  if (!f) {
    out->error = "cannot write " + full;
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    out->error = "cannot write " + full;
    return false;
  }
  out->files.push_back({path, int64_t(bytes.size())});
  return true;
}

std::string crlf(const std::string& text) {
  std::string s;
  s.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

bool out_write_text(WorldOutput* out, const std::string& path, const std::string& text) {
  return out_write(out, path, crlf(text));
}

}  // namespace worldgen
