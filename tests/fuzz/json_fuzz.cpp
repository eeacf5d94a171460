// Fuzz target: the JSON parser and validator agree, and what parses writes back to text that parses again.
#include "json.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    JsonDocument *doc = jsonCreateDocument(32, 128, 64);
    JsonNode *root = jsonDecode(doc, text.c_str());
    int valid = jsonValidate(doc, text.c_str());
    if ((root != nullptr) != (valid == 1))
        abort();
    if (root)
    {
        if (!jsonCheck(root, nullptr))
            abort();
        char *compact = jsonEncodeCompact(doc, root);
        char *indented = jsonEncode(doc, root, " ");
        JsonNode *again = jsonDecode(doc, compact);
        if (!again)
            abort();
        // Numbers keep 16 digits (and 1e999 becomes null), so the text may differ there; its shape may not.
        if (jsonChildCount(again) != jsonChildCount(root) || (root->tag != JSON_NUMBER && again->tag != root->tag) ||
            !jsonValidate(doc, indented))
            abort();
        jsonFreeText(doc, compact);
        jsonFreeText(doc, indented);
        jsonDeleteNode(doc, root);
    }
    jsonFreeDocument(doc);
    return 0;
}
