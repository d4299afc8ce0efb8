// Writes a few valid packages into a corpus folder so the fuzzer starts from real structure.
#include <cstdio>
#include <string>

#include "core/package/package_writer.h"

int main(int argc, char** argv) {
  using namespace vantrell;
  if (argc != 2) return 2;
  for (int variant = 0; variant < 3; ++variant) {
    HeaderBlocksImage image;
    image.messages_text = "Caption %s\r\nOne\nTwo\r\n\r\nVolume %d\r\n";
    image.header_script = "Mirelda\fhttp://example.org\fProduct\f1.0\f36526\f";
    image.background_enabled = variant == 1;
    image.background_settings = std::string(95, '\x11');
    std::string package = EncodePackageHead(variant == 2 ? 4096 : 0) + EncodeHeaderBlocks(image);
    uint32_t entry = static_cast<uint32_t>(package.size());
    package += EncodeEntry(CompressZlib(std::string(3000, 'e') + "entry"));
    // The fuzzer's first 4 bytes choose the entry position.
    std::string input = {char(entry & 0xFF), char(entry >> 8), 0, 0};
    input += package;
    std::string name = std::string(argv[1]) + "/seed" + std::to_string(variant);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return 1;
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);
  }
  return 0;
}
