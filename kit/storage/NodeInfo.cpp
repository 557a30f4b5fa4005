#include "NodeInfo.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "MimeType.h"
#include "Node.h"

namespace {

// Where the type set on a node is kept, as the desktop's tools read it.
constexpr char kTypeAttribute[] = "user.mime_type";

} // namespace

BNodeInfo::BNodeInfo(BNode* node) { (void)SetTo(node); }

status_t BNodeInfo::SetTo(BNode* target)
{
  node = nullptr;
  if (target == nullptr || target->InitCheck() != B_OK)
    return status = B_BAD_VALUE;
  node = target;
  return status = B_OK;
}

status_t BNodeInfo::SetType(const char* type)
{
  if (status != B_OK)
    return status;
  if (!BMimeType::IsValid(type))
    return B_BAD_VALUE;
  if (fsetxattr(node->Descriptor(), kTypeAttribute, type, std::strlen(type), 0) != 0)
    return status_from_errno(errno);
  return B_OK;
}
