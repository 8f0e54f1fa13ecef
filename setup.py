"""Builds the Python package spr2bmp (python/spr2bmp) and its module, which
the project's CMake build makes of the programs' own code, for the Python
that runs this: `pip install --no-build-isolation .` from here. It needs
cmake, g++, pybind11-dev, python3-dev, python3-numpy, python3-setuptools
and python3-wheel, and nothing from a package index."""

import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    """The module built by CMake (python/CMakeLists.txt), optimised as a
    release, in a build folder of setuptools' own."""

    def build_extension(self, extension):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DSPR2BMP_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_spr2bmp"], check=True)
        made = Path(self.get_ext_filename(extension.name)).name
        target = Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(build / "python" / "spr2bmp" / made), str(target))


setup(
    name="spr2bmp",
    version=re.search(r"project\(spr2bmp VERSION ([\d.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1),
    description="The frames of paletted sprite files as NumPy arrays, and sprite files packed from them",
    python_requires=">=3.9",
    install_requires=["numpy"],
    package_dir={"": "python"},
    packages=["spr2bmp"],
    package_data={"spr2bmp": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("spr2bmp._spr2bmp", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
