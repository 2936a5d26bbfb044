// Name tries, interned identifiers and the literal pool.
#include <cstring>

#include "lexer.h"
#include "parserun.h"

// Trie nodes and names are never freed: they come from large blocks, chained
// through their first word so that a reset can give them back.
struct NamesState {
  // Newest block first; the first word of each block holds the address of the one allocated before
  // it, and null ends the chain.
  void *arenablocks;
  char *arenafree;
  size_t arenaleft;
};
NamesState *make_part(NamesState *) { return new NamesState(); }
// Walks the chain from the newest block. Literals are allocated outside this chain, so nothing
// here releases them.
void drop_part(NamesState *s) {
  while (s->arenablocks) s->arenablocks = freeblock(s->arenablocks, *(void **)s->arenablocks);
  delete s;
}
static NamesState &my() { return *parserun().names; }
static const size_t ARENABLOCK = 65536;

static void *arenaget(size_t size) {
  // Rounds up so that the next piece stays aligned for a pointer: with 8-byte pointers a request
  // for 13 bytes takes 16.
  size = (size + alignof(void *) - 1) & ~(alignof(void *) - 1);
  if (size > my().arenaleft) {
    // An oversized request gets a block of its own size plus the link word. Whatever was left in
    // the previous block is abandoned.
    size_t block = size + sizeof(void *) > ARENABLOCK ? size + sizeof(void *) : ARENABLOCK;
    char *b = (char *)newblock(block, my().arenablocks);
    my().arenablocks = b;
    my().arenafree = b + sizeof(void *);
    my().arenaleft = block - sizeof(void *);
  }
  void *p = my().arenafree;
  my().arenafree += size;
  my().arenaleft -= size;
  return p;
}

static TrieNode *newnode(TrieNode *next, char c) {
  TrieNode *n = (TrieNode *)arenaget(sizeof(TrieNode));
  n->next = next;
  n->child = nullptr;
  n->payload = nullptr;
  n->c = c;
  return n;
}

// Finds or creates the path for the text and returns its terminal node, whose payload is null
// until the caller fills it. Siblings are kept in ascending order of unsigned character.
TrieNode *trie(TrieNode **root, const char *text, size_t length) {
  TrieNode **level = root;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = (unsigned char)text[i];
    // Holding the address of the link, not the node, lets an insertion at the head and one in the
    // middle use the same assignment.
    TrieNode **at = level;
    while (*at && (unsigned char)(*at)->c < c) at = &(*at)->next;
    if (!*at || (unsigned char)(*at)->c != c) *at = newnode(*at, (char)c);
    level = &(*at)->child;
  }
  // Character 0 sorts first, so the terminal node is always the first child.
  if (!*level || (*level)->c != 0) *level = newnode(*level, 0);
  return *level;
}

Name *intern(const char *text, size_t length) {
  // The length is stored in one byte, so names that agree in their first 255 characters become the
  // same Name.
  if (length > 255) length = 255;
  TrieNode *t = trie(&parserun().lex.names, text, length);
  if (!t->payload) {
    Name *n = (Name *)arenaget(offsetof(Name, chars) + length + 1);
    n->length = (uint8_t)length;
    memcpy(n->chars, text, length);
    n->chars[length] = 0;
    t->payload = n;
  }
  return (Name *)t->payload;
}

// Shares an equal literal of the same width and owner. A new one starts with uses at 0, so the
// field counts the requests after the first.
Literal *addliteral(const void *bytes, size_t length, bool wide) {
  for (Literal *l = parserun().lex.pool; l; l = l->next) {
    if (l->length == length && l->wide == wide && l->owner == parserun().lex.owner && memcmp(l->bytes, bytes, length) == 0) {
      l->uses++;
      return l;
    }
  }
  Literal *l = (Literal *)newblock(offsetof(Literal, bytes) + (length ? length : 1), nullptr);
  l->next = parserun().lex.pool;
  l->owner = parserun().lex.owner;
  l->uses = 0;
  l->label = 0;
  l->length = (uint16_t)length;
  l->sizeset = l->writtenset = 0;
  l->wide = wide;
  memcpy(l->bytes, bytes, length);
  parserun().lex.pool = l;
  return l;
}

// Reads element i, high byte first: bytes 0, 0, 1, 2 give 258. An index past the last whole
// element gives 0.
uint32_t widechar(const Literal *l, uint32_t i) {
  if (i >= l->length / 4u) return 0;
  const uint8_t *b = l->bytes + 4 * i;
  return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

