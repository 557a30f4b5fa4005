/*
 * Finds a named section of an ELF file with positioned reads, which leave the descriptor's own
 * offset alone. ReadElfSection checks the identification bytes and picks the 32-bit or 64-bit
 * header types; Find then walks the section table, compares names and copies the match into the
 * caller's vector. The matching section's size is held against the limit and the file size before
 * the vector grows.
 */
#include "ElfSection.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <elf.h>
#include <string>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest section name looked for, and so read from the name table.
constexpr size_t kNameLimit = 256;

// Loops because pread may give fewer bytes than asked for. Reaching the end of the file before
// size bytes counts as failure.
bool ReadExactly(int fd, uint64 offset, void* buffer, size_t size)
{
  size_t done = 0;
  while (done < size) {
    // off_t is signed, and a larger offset would turn negative in the cast below.
    if (offset + done > uint64(INT64_MAX))
      return false;
    ssize_t count = pread(fd, static_cast<char*>(buffer) + done, size - done,
                          static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    done += static_cast<size_t>(count);
  }
  return true;
}

// Headers are read straight into the structs, which works because ReadElfSection has already
// matched the byte order and the class.
template <typename Header, typename Section>
status_t Find(int fd, const char* name, size_t limit, std::vector<uint8>* bytes,
              bool* found)
{
  Header header;
  if (!ReadExactly(fd, 0, &header, sizeof header))
    return B_BAD_TYPE;
  if (header.e_shoff == 0)
    return B_OK; // no section table: nothing to find
  struct stat info;
  if (fstat(fd, &info) != 0)
    return status_from_errno(errno);
  const off_t fileSize = info.st_size;
  if (header.e_shentsize != sizeof(Section) ||
      header.e_shoff > uint64(fileSize))
    return B_BAD_VALUE;

  auto section = [&](uint64 index, Section* out) {
    return ReadExactly(fd, header.e_shoff + index * sizeof(Section), out, sizeof *out);
  };
  // With very many sections, their count and the name table's index move
  // into the first section's header.
  Section first;
  if (!section(0, &first))
    return B_BAD_VALUE;
  const uint64 count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
  const uint64 namesIndex = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : first.sh_link;
  // Bounds the loop below. Dividing the file size, rather than multiplying count, cannot overflow:
  // with 64-byte section headers, a file of 6400 bytes allows for 100 sections.
  if (count > uint64(fileSize) / sizeof(Section))
    return B_BAD_VALUE;
  Section names;
  if (namesIndex >= count || !section(namesIndex, &names) || names.sh_offset > uint64(fileSize))
    return B_BAD_VALUE;

  // The NUL is compared too, so that ".text", 6 bytes with it, does not match the start of
  // ".text.hot".
  const size_t wanted = std::strlen(name) + 1;
  for (uint64 i = 0; i < count; ++i) {
    Section candidate;
    if (!section(i, &candidate))
      return B_BAD_VALUE;
    // This also keeps the subtraction for room from wrapping below zero.
    if (candidate.sh_name >= names.sh_size)
      continue;
    char text[kNameLimit];
    const uint64 room = std::min<uint64>(sizeof text, names.sh_size - candidate.sh_name);
    if (room < wanted || !ReadExactly(fd, names.sh_offset + candidate.sh_name, text, wanted) ||
        std::memcmp(text, name, wanted) != 0)
      continue;
    if (candidate.sh_type == SHT_NOBITS)
      return B_BAD_VALUE; // no contents in the file
    // A section that starts inside the file but runs past its end gets through here; the read
    // below then fails and bytes is emptied again.
    if (candidate.sh_size > limit || candidate.sh_offset > uint64(fileSize) ||
        candidate.sh_size > uint64(fileSize))
      return B_BAD_VALUE;
    bytes->resize(candidate.sh_size);
    if (!ReadExactly(fd, candidate.sh_offset, bytes->data(), bytes->size())) {
      bytes->clear();
      return B_BAD_VALUE;
    }
    *found = true;
    return B_OK;
  }
  return B_OK;
}

} // namespace

status_t ReadElfSection(int fd, const char* name, size_t limit,
                        std::vector<uint8>* bytes, bool* found)
{
  bytes->clear();
  *found = false;
  // Find relies on this: the name with its NUL has to fit its text buffer.
  if (std::strlen(name) >= kNameLimit)
    return B_BAD_VALUE;
  unsigned char ident[EI_NIDENT];
  if (!ReadExactly(fd, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return B_BAD_TYPE;
  const unsigned char order = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (ident[EI_DATA] != order)
    return B_BAD_TYPE;
  if (ident[EI_CLASS] == ELFCLASS64)
    return Find<Elf64_Ehdr, Elf64_Shdr>(fd, name, limit, bytes, found);
  if (ident[EI_CLASS] == ELFCLASS32)
    return Find<Elf32_Ehdr, Elf32_Shdr>(fd, name, limit, bytes, found);
  return B_BAD_TYPE;
}
