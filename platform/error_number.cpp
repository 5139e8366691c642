/*
 * Picks a number from the operation alone, for codes that do not settle one by themselves.
 */
#include "platform/error_number.h"

namespace diz {

int DeviceFaultNumber(FileOperation operation) {
  // An open counts as reading and gives 161; a create or close gives 160.
  const bool reading = operation == FileOperation::kRead || operation == FileOperation::kOpen;
  return reading ? kReadFault : kWriteFault;
}

int UnknownCodeNumber(FileOperation operation) {
  switch (operation) {
    case FileOperation::kRead:
      return kDiskReadError;
    case FileOperation::kWrite:
    case FileOperation::kClose:
      return kDiskWriteError;
    case FileOperation::kOpen:
    case FileOperation::kCreate:
      break;
  }
  return kAccessDenied;
}

}  // namespace diz
