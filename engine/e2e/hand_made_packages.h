#pragma once
// The header of a package that a test writes by hand with the core encoders, for the packages
// vpack refuses to build.

#include <string>

#include "core/package/package_writer.h"
#include "core/script/header_fields.h"

namespace vantrell::e2e {

// Mirelda's `product` 1.0 of 1 May 2024, installed into `app_folder`.
inline HeaderFields HandMadeFields(const std::string& product, const std::string& app_folder) {
  HeaderFields fields;
  fields.PublisherName = "Mirelda";
  fields.ProductName = product;
  fields.ProductVersion = "1.0";
  fields.ReleaseDate = 45413;
  fields.AppFolder = app_folder;
  return fields;
}

// The header blocks for `fields`, with a message table of 75 numbered messages.
inline HeaderBlocksImage HandMadeHeader(const HeaderFields& fields) {
  HeaderBlocksImage image;
  for (int i = 0; i < 75; ++i) image.messages_text += "Message " + std::to_string(i) + "\r\n";
  image.header_script = EncodeHeaderScript(fields, false);
  return image;
}

}  // namespace vantrell::e2e
