#pragma once
// Unicode's simple case folding, the one-to-one kind: "A" and "a", "Ω" and "ω", "ẞ" and "ß"
// fold alike; nothing turns into two characters.

namespace zelmora::posix {

// The folded form of c; c itself when it has none.
char32_t simpleCaseFold(char32_t c);

}  // namespace zelmora::posix
