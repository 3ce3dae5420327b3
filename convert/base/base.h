// convert/base: what every conversion uses. Text (hex, base64, UTF-16, float
// formatting, the tag catalogue's names), files and the pools beside a
// document, the buffered output, the deep-stack runner, the library's lines,
// progress, the commands' input and output, and the outputs of several inputs
// in one folder.
#ifndef ORVEL_CONVERT_BASE_BASE_H
#define ORVEL_CONVERT_BASE_BASE_H

#include "base/channel_record.h"
#include "base/command_io.h"
#include "base/deep_stack.h"
#include "base/library_lines.h"
#include "base/output_buffer.h"
#include "base/output_folder.h"
#include "base/progress.h"
#include "base/util.h"

#endif
