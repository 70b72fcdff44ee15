/*
 * Builds a GLSL program from two sources and keeps it for the object's life. Both shaders are
 * compiled with the same defines and linked, and a failure at either stage throws with the
 * driver's log after deleting the GL objects made so far. Uniform locations are looked up on first
 * use and remembered.
 */
#include "platform/window/gl_program.h"

#include <stdexcept>
#include <vector>

namespace window {

namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the closing zero and is 0 without a log; the minimum of 1 keeps a zero
    // byte there, so the result is then an empty string.
    std::vector<char> text(size_t(std::max(length, 1)), '\0');
    if (isProgram) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

GLuint compile(std::string_view name, GLenum kind, const char* source, std::string_view defines) {
    std::string text = source;
    if (!defines.empty()) {
        std::string lines;
        size_t start = 0;
        // "CUTOUT\nFOG 2" becomes two #define lines; empty lines are skipped.
        while (start < defines.size()) {
            size_t end = defines.find('\n', start);
            if (end == std::string_view::npos) end = defines.size();
            if (end > start) lines += "#define " + std::string(defines.substr(start, end - start)) + "\n";
            start = end + 1;
        }
        // GLSL wants #version ahead of the defines, so the source must have it as its first line.
        // Each define moves the line numbers in the driver's log down by one.
        const size_t afterVersion = text.find('\n') + 1;
        text.insert(afterVersion, lines);
    }
    const char* full = text.c_str();
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &full, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = infoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error("the " + std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader of \"" +
                                 std::string(name) + "\" does not compile: " + log);
    }
    return shader;
}

} // namespace

GlProgram::GlProgram(std::string_view name, const char* vertexSource, const char* fragmentSource, std::string_view defines) {
    const GLuint vs = compile(name, GL_VERTEX_SHADER, vertexSource, defines);
    GLuint fs = 0;
    try {
        fs = compile(name, GL_FRAGMENT_SHADER, fragmentSource, defines);
    } catch (...) {
        // The vertex shader has no owner yet, so it is deleted here before the error goes on.
        glDeleteShader(vs);
        throw;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Attached shaders are only marked for deletion and go with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string log = infoLog(program_, true);
        // A constructor that throws gets no destructor call, so the program must be deleted here.
        glDeleteProgram(program_);
        throw std::runtime_error("the shader program \"" + std::string(name) + "\" does not link: " + log);
    }
}

GlProgram::~GlProgram() {
    if (program_) glDeleteProgram(program_);
}

// A missing uniform's -1 is remembered too, so the driver is asked once for each name.
GLint GlProgram::uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it == uniforms_.end()) it = uniforms_.emplace(name, glGetUniformLocation(program_, name)).first;
    return it->second;
}

} // namespace window
