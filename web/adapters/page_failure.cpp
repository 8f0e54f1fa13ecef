// The failure that the last run reported, as fields, so that the page says
// what it was about from what the tool filled in, not by reading its
// report's text back.

#include <emscripten.h>

#include <string>

#include "base/program.h"
#include "page_json.h"

namespace {

std::string Fields;

}  // namespace

// {"kind": "EPictureColorError", "parts": [["RRGGBB", "FF0000"], ["X",
// "3"], ...]}: the kind's name, and each part that the message filled in
// with its name in the failure table, in the message's order; null after a
// run that did not fail. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* LastFailureFields() {
  const Exception* failure = LastFailure();
  if (!failure) return "null";
  Fields = "{\"kind\":" + JsonString(failure->Kind) + ",\"parts\":[";
  const char* comma = "";
  for (const FailurePart& part : failure->Parts) {
    Fields.append(comma).append("[").append(JsonString(part.Name)).append(",").append(JsonString(part.Value)).append("]");
    comma = ",";
  }
  Fields += "]}";
  return Fields.c_str();
}
