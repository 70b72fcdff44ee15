#pragma once
// A linked GLSL program with its uniform locations looked up once by name.
#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace window {

class GlProgram {
public:
    // Throws std::runtime_error with the driver's compile or link log. `defines` ("CUTOUT\n"
    // style lines) go after the #version line of both shaders.
    GlProgram(std::string_view name, const char* vertexSource, const char* fragmentSource, std::string_view defines = {});
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void use() const { glUseProgram(program_); }
    // -1 for a uniform the compiler removed; glUniform* ignores -1, so callers need not check.
    GLint uniform(const char* name);

private:
    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

} // namespace window
