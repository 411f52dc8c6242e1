"""The fixed library's distributions, evaluated over numpy arrays."""

from __future__ import annotations

from typing import Dict, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import float_array
from ._library import INVALID_ARGUMENT, Dravik3Error

ArrayOrFloat = Union[float, np.ndarray]


class Distribution:
    """One of the fixed library's distributions.

    Parameters are scalars; ``x`` may be a scalar or an array of any shape,
    and the result has its shape (a float for a scalar).

    Attributes
    ----------
    name : str
        The library's name of the distribution.
    parameter_names : tuple of str
        The parameters in the order the functions take them.
    """

    def __init__(self, name: str, parameter_names: Tuple[str, ...], has_mean: bool = False) -> None:
        self.name = name
        self.parameter_names = parameter_names
        self.has_mean = has_mean

    def __repr__(self) -> str:
        return f"dravik3.{self.name}({', '.join(self.parameter_names)})"

    def _evaluate(self, function: str, x: npt.ArrayLike, parameters: Tuple[float, ...]) -> ArrayOrFloat:
        if len(parameters) != len(self.parameter_names):
            raise Dravik3Error(f"the {self.name} {function} takes the parameters "
                               f"{', '.join(self.parameter_names)}: {len(parameters)} given", INVALID_ARGUMENT)
        q = float_array(parameters, "parameters", ndim=1)
        values = float_array(x, "x")
        flat = values.reshape(-1)
        out = np.empty_like(flat)
        _library.call(_library.require("dravik3_distribution"), self.name.encode("ascii"), function.encode("ascii"),
                      _library.doubles(q), q.size, _library.doubles(flat), flat.size, _library.doubles(out))
        if values.ndim == 0:
            return float(out[0])
        return out.reshape(values.shape)

    def pdf(self, x: npt.ArrayLike, *parameters: float) -> ArrayOrFloat:
        """Probability density at x.

        Parameters
        ----------
        x : array_like
            Points of the distribution's support.
        *parameters : float
            The distribution's parameters (see ``parameter_names``).

        Returns
        -------
        float or numpy.ndarray
            The density, of the shape of x.

        Raises
        ------
        ValueError
            A parameter or an x outside the domain (NaN included), with the
            library's message naming it.
        """
        return self._evaluate("pdf", x, parameters)

    def cdf(self, x: npt.ArrayLike, *parameters: float) -> ArrayOrFloat:
        """Cumulative probability P(X <= x); arguments as for :meth:`pdf`."""
        return self._evaluate("cdf", x, parameters)

    def quantile(self, p: npt.ArrayLike, *parameters: float) -> ArrayOrFloat:
        """The x with cdf(x) = p, the inverse cdf; arguments as for :meth:`pdf`."""
        return self._evaluate("quantile", p, parameters)

    def mean(self, *parameters: float) -> float:
        """The distribution's mean (offered by the Weibull distribution)."""
        return float(self._evaluate("mean", 0.0, parameters))


def _from_library() -> Dict[str, "Distribution"]:
    """The library's table of distributions, each with its parameters in the
    order its functions take them."""
    table = {}
    for row in _library.distribution_rows():
        name = row.name.decode("ascii")
        names = tuple(row.parameter_names[i].value.decode("ascii") for i in range(row.n_parameters))
        table[name] = Distribution(name, names, bool(row.has_mean))
    return table


DISTRIBUTIONS = _from_library()
"""The library's distributions by name."""

normal = DISTRIBUTIONS["normal"]
"""Normal distribution: ``normal.cdf(x, mu, sigma)``."""
lognormal = DISTRIBUTIONS["lognormal"]
"""Log-normal distribution; mu and sigma are of ln x: ``lognormal.cdf(x, mu, sigma)``."""
exponential = DISTRIBUTIONS["exponential"]
"""Exponential distribution: ``exponential.cdf(x, rate)``."""
weibull = DISTRIBUTIONS["weibull"]
"""Two-parameter Weibull distribution: ``weibull.cdf(x, shape, scale)``; ``weibull.mean(shape, scale)``."""
