"""Shipment-and-return tables: the hand-worked table of
tests/analysis/warranty_test.cpp, its fit against R (survreg, to 6 digits,
tests/reference/warranty/warranty_weibull.R) and the refusals."""

import numpy as np
import pytest

import dravik3

SHIPPED = [100, 80, 50]
RETURNS = [[2, 3, 1], [1, 2, np.nan], [4, np.nan, np.nan]]


def test_the_table_worked_by_hand():
    lower, upper, counts = dravik3.warranty_data(SHIPPED, RETURNS)
    inf = np.inf
    assert lower.tolist() == [0, 1, 2, 3, 0, 1, 2, 0, 1]
    assert upper.tolist() == [1, 2, 3, inf, 1, 2, inf, 1, inf]
    assert counts.tolist() == [2, 3, 1, 94, 1, 2, 77, 4, 46]
    lower, upper, counts = dravik3.warranty_data(SHIPPED, RETURNS, failures="month-end")
    assert lower.tolist()[:3] == upper.tolist()[:3] == [1, 2, 3]


def test_the_weibull_fit_against_r():
    fit = dravik3.fit_intervals(*dravik3.warranty_data(SHIPPED, RETURNS), method="mle")
    assert [f"{fit.parameters['scale']:.6g}", f"{fit.parameters['shape']:.6g}", f"{fit.loglik:.6g}"] == [
        "92.4505", "0.759804", "-60.0369"]


@pytest.mark.parametrize("shipped,returns,reason", [
    ([100, 80], [[1, 0], [1, 2]], "return_after_cutoff"),
    ([5, 80], [[4, 2], [1, 0]], "returns_exceed_shipped"),
    ([5], [[-1]], "invalid_observation"),
])
def test_refusals(shipped, returns, reason):
    with pytest.raises(dravik3.Dravik3Error) as error:
        dravik3.warranty_data(shipped, returns)
    assert error.value.reason == reason


def test_per_group_into_fit_groups():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"part": ["A"] * 3 + ["B"] * 3, "shipped": SHIPPED + [40, 30, 20],
                          "m1": [2, 1, 4, 1, np.nan, np.nan], "m2": [3, 2, np.nan, 0, 1, np.nan],
                          "m3": [1, np.nan, np.nan, 2, np.nan, np.nan]})
    rows = dravik3.nevada(frame, by="part")
    assert list(rows.columns) == ["part", "lower", "upper", "count"]
    result = dravik3.fit_groups(rows, by="part", lower="lower", upper="upper", count="count", method="mle")
    assert f"{result.scale[0]:.6g}" == "92.4505"
    b = rows[rows.part == "B"]
    alone = dravik3.fit_intervals(b.lower, b.upper, b["count"], method="mle")
    assert result.scale[1] == alone.parameters["scale"] and result["shape"][1] == alone.parameters["shape"]
