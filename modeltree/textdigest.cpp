/*
 * Hashes a text's UTF-16 units with std::hash, whose values hold only within one program run.
 */
#include "modeltree/textdigest.h"

#include <functional>
#include <string_view>

TextDigest TextDigest::of(const QString &text)
{
    TextDigest digest;
    digest.length = text.size();
    digest.hash = std::hash<std::u16string_view> {}(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
    return digest;
}
