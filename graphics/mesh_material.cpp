// Material files: "#" lines select a material by its id (the second token,
// decimal or hexadecimal after an "x"); every other line is "key value ..."
// for the selected material. Keys are compared without regard to case;
// unknown keys and lines while no material is selected are ignored.
#include "graphics/mesh_material.h"

#include "common/sizes_and_names.h"
#include "common/text_reader.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

static int32_t next_hex() {
  Reader.next_token();
  return Reader.token_hex();
}

static float next_float() {
  Reader.next_token();
  return Reader.token_float();
}

static void read_bytes(uint8_t out[4]) {
  for (int32_t k = 0; k < 4; k++) out[k] = uint8_t(next_hex() & 0xFF);
}

// Applies the rest of the current line, whose first token is the key.
static void apply_key(const char* key, MeshMaterial* m) {
  if (strcasecmp(key, "MatClass") == 0) read_bytes(m->MatClass);
  else if (strcasecmp(key, "Diffuse") == 0) m->Diffuse = uint32_t(next_hex());
  else if (strcasecmp(key, "Ambient") == 0) m->Ambient = uint32_t(next_hex());
  else if (strcasecmp(key, "Specular") == 0) m->Specular = uint32_t(next_hex());
  else if (strcasecmp(key, "Reflect") == 0) m->Reflect = uint32_t(next_hex());
  else if (strcasecmp(key, "Specular2") == 0) m->Specular2 = uint32_t(next_hex());
  else if (strcasecmp(key, "XDiffuse") == 0) m->XDiffuse = uint32_t(next_hex());
  else if (strcasecmp(key, "XSpecular") == 0) m->XSpecular = uint32_t(next_hex());
  else if (strcasecmp(key, "Transparency") == 0) m->Transparency = next_float();
  else if (strcasecmp(key, "Tex1Name") == 0) {
    Reader.next_token();
    // Names longer than 63 characters are cut.
    size_t n = strnlen(Reader.token, sizeof m->tex[0].name - 1);
    memcpy(m->tex[0].name, Reader.token, n);
    m->tex[0].name[n] = 0;
  } else if (strcasecmp(key, "TexFlags") == 0) read_bytes(m->TexFlags);
  else if (strcasecmp(key, "TexOffset") == 0) {
    m->TexOffset[0] = next_float();
    m->TexOffset[1] = next_float();
  } else if (strcasecmp(key, "TexScale") == 0) {
    m->TexScale[0] = next_float();
    m->TexScale[1] = next_float();
  } else if (strcasecmp(key, "TexAngle") == 0) m->TexAngle = next_float();
}

void apply_material_file(const char* mesh_path, MeshMaterial* materials, int32_t material_count) {
  char path[512];
  snprintf(path, sizeof path, "%s", mesh_path);
  if (strlen(mesh_path) + 4 >= sizeof path) return;
  replace_extension(path, sizeof path, "MTL");
  if (!Reader.load(path)) return;

  MeshMaterial* current = nullptr;
  char key[TextReader::TokenSize];
  while (Reader.next_line()) {
    if (!Reader.next_token()) continue;
    if (Reader.token[0] == '#') {
      int32_t id = next_hex();
      current = nullptr;
      for (int32_t i = 0; i < material_count; i++) {
        if (materials[i].id == id) {
          current = &materials[i];
          break;
        }
      }
      continue;
    }
    if (!current) continue;
    memcpy(key, Reader.token, sizeof key);
    apply_key(key, current);
  }
}
