/*
 * Decodes JPEG bytes from memory into a QImage; a fatal libjpeg error jumps back into decodeJpeg,
 * which then returns a null image.
 */
#include "jpegimage.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace tavenor {

namespace {

struct ErrorManager {
    // Must stay first: onError casts libjpeg's pointer to this member back to the whole
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void onMessage(j_common_ptr) {} // warnings are not shown

} // namespace

QImage decodeJpeg(const QByteArray &data)
{
    if (data.isEmpty())
        return {};

    jpeg_decompress_struct info {};
    ErrorManager errors {};
    info.err = jpeg_std_error(&errors.base);
    // The default handler exits the process, so it is replaced before decoding starts.
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;

    // Only plain data lives across the jump: the image is created after it.
    QImage *image = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        delete image;
        return {};
    }

    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // Reading the header sets a default here, so this comes after it; greyscale files then also
    // give Format_RGB888's three bytes per pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);

    image = new QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        // QImage pads rows to four bytes: at width 5, 15 pixel bytes occupy 16.
        JSAMPROW row = image->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);

    QImage result = image->convertToFormat(QImage::Format_RGB32);
    delete image;
    return result;
}

} // namespace tavenor
