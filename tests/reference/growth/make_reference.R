# Reference values of the Crow-AMSAA growth fits, by hand from the closed
# forms of the reliability-growth handbook MIL-HDBK-189 (and, for the exact
# failure-terminated MTBF bounds, Crow, "Confidence interval procedures for
# the Weibull process with applications to reliability growth",
# Technometrics 24 (1982) 67-72), in R with base functions only.
#
# Run from this folder: Rscript make_reference.R
# Writes reference_values.inc, which the tests include: the data sets and, for
# each fit, named values printed to 17 significant digits.

# ---- Data sets -------------------------------------------------------------
sets <- list()
# 22 cumulative failure times (hours) of a 620-hour development test: the
# Crow-AMSAA worked example of MIL-HDBK-189, Reliability Growth Management
# (the dravik3 tool's built-in growth sample). The handbook quotes beta 0.614
# and instantaneous MTBF 45.9 at 620 h.
sets$sample22 <- c(2.7, 10.3, 12.5, 30.6, 57, 61.3, 80, 109.5, 125, 128.6, 143.8, 167.9, 229.2,
                   296.7, 320.6, 328.2, 366.2, 396.7, 421.1, 438.2, 501.2, 620)
# 71 unscheduled maintenance actions of the main propulsion diesel engine of
# the submarine USS Halfbeak, thousands of operating hours, observed to the
# last: H. Ascher and H. Feingold, Repairable Systems Reliability (Dekker,
# 1984); also S. E. Rigdon and A. P. Basu, Statistical Methods for the
# Reliability of Repairable Systems (Wiley, 2000), who give beta_hat = 2.76
# (a deteriorating system).
sets$halfbeak <- c(1.382, 2.990, 4.124, 6.827, 7.472, 7.567, 8.845, 9.450, 9.794, 10.848, 11.993,
                   12.300, 15.413, 16.497, 17.352, 17.632, 18.122, 19.067, 19.172, 19.299, 19.360,
                   19.686, 19.940, 19.944, 20.121, 20.132, 20.431, 20.525, 21.057, 21.061, 21.309,
                   21.310, 21.378, 21.391, 21.456, 21.461, 21.603, 21.658, 21.688, 21.750, 21.815,
                   21.820, 21.822, 21.888, 21.930, 21.943, 21.946, 22.181, 22.311, 22.634, 22.635,
                   22.669, 22.691, 22.846, 22.947, 23.149, 23.305, 23.491, 23.526, 23.774, 23.791,
                   23.822, 24.006, 24.286, 25.000, 25.010, 25.048, 25.268, 25.400, 25.500, 25.518)
# Constructed: 20 evenly spaced failures, a constant intensity (no trend).
sets$even20 <- 10 * (1:20)
# Constructed: a change of slope. 15 failures with fast growth (power law,
# beta 0.35) to 100 h, then 15 more bunched toward 250 h (beta 3).
sets$slope_change <- round(c(100 * ((1:15) / 15)^(1 / 0.35), 100 + 150 * ((1:15) / 15)^(1 / 3)), 2)

# Constructed: simultaneous failures (equal cumulative times), one failure each.
sets$ties <- c(5, 12, 12, 30, 41, 41, 41, 60, 75)

# ---- Fits: name, data set, end (NA: failure-terminated) ---------------------
fits <- list(
  list("sample22_failure", "sample22", NA),
  list("sample22_time620", "sample22", 620),
  list("sample22_time700", "sample22", 700),
  list("halfbeak_failure", "halfbeak", NA),
  list("halfbeak_time26", "halfbeak", 26),
  list("even20_time205", "even20", 205),
  list("slope_change_failure", "slope_change", NA),
  list("ties_time80", "ties", 80))
level <- 0.90
significance <- 0.10
at <- 1000  # a further time for the MTBF (thousand hours for the engine: far ahead)

# P(X Y <= c), X ~ chi-square(a), Y ~ chi-square(b), over s = ln y.
product_cdf <- function(c, a, b) {
  lo <- log(qchisq(1e-15, b)); hi <- log(qchisq(1e-15, b, lower.tail = FALSE))
  integrate(function(s) pchisq(c / exp(s), a) * dchisq(exp(s), b) * exp(s), lo, hi,
            rel.tol = 1e-13, subdivisions = 1000L)$value
}
product_quantile <- function(p, a, b) {
  exp(uniroot(function(lc) product_cdf(exp(lc), a, b) - p,
              c(log(qchisq(p / 4, a) * qchisq(p / 4, b)),
                log(qchisq(1 - (1 - p) / 4, a) * qchisq(1 - (1 - p) / 4, b))),
              tol = 1e-14)$root)
}

out <- character(0)
value <- function(fit, name, v) {
  out <<- c(out, sprintf("    {\"%s\", \"%s\", %.17g},", fit, name, v))
}

for (f in fits) {
  id <- f[[1]]; t <- sets[[f[[2]]]]; n <- length(t); timed <- !is.na(f[[3]])
  end <- if (timed) f[[3]] else t[n]
  m <- if (timed) n else n - 1          # failures in the sums
  s <- sum(log(end / t[1:m]))
  beta <- n / s                          # handbook: beta_hat = n / sum ln(T / t_i)
  lambda <- n / end^beta                 # handbook: lambda_hat = n / T^beta_hat
  ub <- (if (timed) n - 1 else n - 2) / n * beta  # unbiased beta
  rate <- function(x) lambda * beta * x^(beta - 1)
  value(id, "beta", beta); value(id, "beta_unbiased", ub); value(id, "lambda", lambda)
  value(id, "log_likelihood", n * log(lambda) + n * log(beta) + (beta - 1) * sum(log(t)) - lambda * end^beta)
  value(id, "end.cumulative_mtbf", end / (lambda * end^beta))
  value(id, "end.instantaneous_mtbf", 1 / rate(end))   # handbook: M(T) = 1 / (lambda beta T^(beta-1))
  value(id, "end.intensity", rate(end))
  value(id, "at.cumulative_mtbf", at / (lambda * at^beta))
  value(id, "at.instantaneous_mtbf", 1 / rate(at))
  value(id, "at.intensity", rate(at))
  a <- 1 - level
  # beta bounds: 2 n beta / beta_hat ~ chi-square(2n) time-, chi-square(2n - 2) failure-terminated
  df <- if (timed) 2 * n else 2 * (n - 1)
  value(id, "beta.lower", beta * qchisq(a / 2, df) / (2 * n))
  value(id, "beta.upper", beta * qchisq(1 - a / 2, df) / (2 * n))
  # lambda bounds: chi-square bounds on the expected count lambda T^beta, over T^beta_hat
  value(id, "lambda.lower", qchisq(a / 2, 2 * n) / (2 * end^beta))
  value(id, "lambda.upper", qchisq(1 - a / 2, if (timed) 2 * n + 2 else 2 * n) / (2 * end^beta))
  M <- 1 / rate(end)
  # instantaneous MTBF: time-terminated Fisher matrix (Var ln M = 2/n);
  # failure-terminated exact, M / M_hat = 4 n^2 / (X Y) (Crow 1982)
  if (timed) {
    z <- qnorm(1 - a / 2)
    value(id, "mtbf.lower", M * exp(-z * sqrt(2 / n)))
    value(id, "mtbf.upper", M * exp(z * sqrt(2 / n)))
  } else {
    value(id, "mtbf.lower", M * 4 * n^2 / product_quantile(1 - a / 2, 2 * n - 2, 2 * n))
    value(id, "mtbf.upper", M * 4 * n^2 / product_quantile(a / 2, 2 * n - 2, 2 * n))
  }
  # Cramer-von Mises with the unbiased beta over the m failures before the end
  bbar <- (m - 1) / s
  value(id, "cvm.statistic", 1 / (12 * m) + sum(((t[1:m] / end)^bbar - (2 * (1:m) - 1) / (2 * m))^2))
  # Laplace trend test, normal(0, 1) without trend
  u <- (mean(t[1:m]) - end / 2) / (end * sqrt(1 / (12 * m)))
  value(id, "laplace.statistic", u)
  value(id, "laplace.p_value", 2 * pnorm(-abs(u)))
  # the handbook's trend test: 2 sum ln(T / t_i) ~ chi-square(2m) without trend
  x2 <- 2 * s
  value(id, "mil.statistic", x2)
  value(id, "mil.p_value", min(1, 2 * min(pchisq(x2, 2 * m), pchisq(x2, 2 * m, lower.tail = FALSE))))
  value(id, "mil.lower", qchisq(significance / 2, 2 * m))
  value(id, "mil.upper", qchisq(1 - significance / 2, 2 * m))
}

# ---- Duane line of the built-in sample: least squares of ln(T_i / i) on ln T_i.
t <- sets$sample22
d <- lm(log(t / seq_along(t)) ~ log(t))
slope <- unname(coef(d)[2]); intercept <- unname(coef(d)[1])
value("sample22_duane", "slope", slope)
value("sample22_duane", "intercept", intercept)
value("sample22_duane", "beta", 1 - slope)
value("sample22_duane", "lambda", exp(-intercept))
value("sample22_duane", "instantaneous_mtbf", exp(intercept) * 620^slope / (1 - slope))

# ---- Grouped data: MIL-HDBK-189's grouped likelihood, beta from the score
#   sum n_i (t_i^b ln t_i - t_{i-1}^b ln t_{i-1}) / (t_i^b - t_{i-1}^b) - N ln t_k = 0
# (0^b ln 0 = 0), lambda = N / t_k^b, chi-square on the expected counts.
grouped <- list(
  # The built-in sample counted per 100 h.
  list("sample22_grouped", c(100, 200, 300, 400, 500, 620), c(7, 5, 2, 4, 2, 2)),
  # Constructed: many failures early, few in the middle, many late.
  list("grouped_misfit", c(100, 200, 300, 400, 500), c(12, 1, 1, 8, 14)))
for (g in grouped) {
  id <- g[[1]]; e <- g[[2]]; k <- g[[3]]; N <- sum(k); s0 <- c(0, e[-length(e)])
  score <- function(b) {
    lt <- ifelse(s0 > 0, s0^b * log(pmax(s0, 1e-300)), 0)
    sum(k * (e^b * log(e) - lt) / (e^b - s0^b)) - N * log(e[length(e)])
  }
  b <- uniroot(score, c(0.01, 20), tol = 1e-15)$root
  lambda <- N / e[length(e)]^b
  expct <- lambda * (e^b - s0^b)
  x2 <- sum((k - expct)^2 / expct)
  value(id, "beta", b); value(id, "lambda", lambda)
  # The full Poisson log-likelihood of the counts, ln(n_i!) included.
  value(id, "log_likelihood", sum(dpois(k, expct, log = TRUE)))
  value(id, "end.instantaneous_mtbf", 1 / (lambda * b * e[length(e)]^(b - 1)))
  value(id, "chi2.statistic", x2)
  value(id, "chi2.p_value", pchisq(x2, length(e) - 2, lower.tail = FALSE))
  value(id, "chi2.critical", qchisq(1 - significance, length(e) - 2))
  for (i in seq_along(expct)) value(id, sprintf("expected.%d", i), expct[i])
}

vec <- function(name, x) sprintf("const std::vector<double> %s{%s};", name,
                                 paste(sprintf("%.17g", x), collapse = ", "))
con <- file("reference_values.inc", "w")
writeLines(c("// Generated by make_reference.R from the closed forms; do not edit.",
             vec("sample22_times", sets$sample22), vec("halfbeak_times", sets$halfbeak),
             vec("even20_times", sets$even20), vec("slope_change_times", sets$slope_change),
             vec("ties_times", sets$ties),
             "const ReferenceValue reference_values[] = {", out, "};"), con)
close(con)
