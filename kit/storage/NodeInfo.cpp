/*
 * Finds the MIME type and the icons of a file. GetType asks the extended attribute first and falls
 * back on the type resource inside the file, while SetType writes only the attribute. Text from
 * either source passes through CopyType, which trims and checks it. The node is borrowed: SetTo
 * keeps the pointer, so the node has to outlive its use here.
 */
#include "NodeInfo.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

#include "Node.h"
#include "ResourceFormat.h"
#include "Resources.h"

namespace {

// Where the type set on a node is kept, as the desktop's tools read it.
constexpr char kTypeAttribute[] = "user.mime_type";

// type is written only after the text has passed the check, so a failed call leaves the caller's
// buffer as it was.
status_t CopyType(const void* text, size_t length, char* type)
{
  std::string value(static_cast<const char*>(text), length);
  // Attributes written by other tools may end in a NUL or a newline.
  while (!value.empty() && (value.back() == '\0' || value.back() == '\n'))
    value.pop_back();
  if (!BMimeType::IsValid(value.c_str()))
    return B_BAD_VALUE;
  std::memcpy(type, value.c_str(), value.size() + 1);
  return B_OK;
}

} // namespace

BNodeInfo::BNodeInfo(BNode* node) { (void)SetTo(node); }

status_t BNodeInfo::SetTo(BNode* target)
{
  // Cleared first, so that a failed SetTo does not keep the former node.
  node = nullptr;
  if (target == nullptr || target->InitCheck() != B_OK)
    return status = B_BAD_VALUE;
  node = target;
  return status = B_OK;
}

status_t BNodeInfo::GetType(char* type) const
{
  if (type == nullptr)
    return B_BAD_VALUE;
  if (status != B_OK)
    return status;
  char text[B_MIME_TYPE_LENGTH];
  // fgetxattr adds no NUL, so the text is passed on with its length.
  ssize_t length = fgetxattr(node->Descriptor(), kTypeAttribute, text, sizeof text);
  if (length >= 0)
    return CopyType(text, static_cast<size_t>(length), type);
  // A missing attribute, or a file system without attributes, leads on to the resource. ERANGE
  // means that the attribute is longer than text, and so too long for a type.
  if (errno != ENODATA && errno != ENOTSUP)
    return errno == ERANGE ? B_BAD_VALUE : status_from_errno(errno);
  return GetResourceType(type);
}

status_t BNodeInfo::SetType(const char* type)
{
  if (status != B_OK)
    return status;
  if (!BMimeType::IsValid(type))
    return B_BAD_VALUE;
  // The NUL is not stored. Flags of 0 create the attribute or replace the one there.
  if (fsetxattr(node->Descriptor(), kTypeAttribute, type, std::strlen(type), 0) != 0)
    return status_from_errno(errno);
  return B_OK;
}

status_t BNodeInfo::ReadResources(BResources* resources) const
{
  if (status != B_OK)
    return status;
  return resources->SetTo(node->Descriptor());
}

status_t BNodeInfo::GetResourceType(char* type) const
{
  BResources resources;
  if (status_t error = ReadResources(&resources); error != B_OK)
    return error == B_BAD_TYPE ? B_ENTRY_NOT_FOUND : error;
  size_t length = 0;
  const void* text = resources.LoadResource(kFileTypeResource.type, kFileTypeResource.id, &length);
  if (text == nullptr)
    return B_ENTRY_NOT_FOUND;
  // The build writes the type with its NUL.
  if (length >= B_MIME_TYPE_LENGTH)
    return B_BAD_VALUE;
  return CopyType(text, length, type);
}

status_t BNodeInfo::LoadIcon(const BResources& resources, icon_size which,
                             std::vector<uint8>* bits)
{
  if (which != B_LARGE_ICON && which != B_MINI_ICON)
    return B_BAD_VALUE;
  const StandardResource& wanted = which == B_LARGE_ICON ? kLargeIconResource : kMiniIconResource;
  size_t length = 0;
  const void* data = resources.LoadResource(wanted.type, wanted.id, &length);
  if (data == nullptr)
    return B_ENTRY_NOT_FOUND;
  // which is also the side of the square in pixels, at one byte each: a side of 32 needs exactly
  // 32 * 32 = 1024 bytes.
  if (length != size_t(which) * size_t(which))
    return B_BAD_VALUE;
  const uint8* pixels = static_cast<const uint8*>(data);
  bits->assign(pixels, pixels + length);
  return B_OK;
}
