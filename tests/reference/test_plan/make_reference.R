# Reference values of the demonstration test plans, from their closed forms in
# R with base functions only (qchisq, pchisq, qbeta, pbeta, pbinom, uniroot).
#
# Run from this folder: Rscript make_reference.R
# Writes reference_values.inc, which the tests include: each case's given
# quantities (NAN for the one solved for and for those outside the form) and
# the solved value, the unrounded value and the confidence achieved, printed
# to 17 significant digits.

g <- function(x) if (is.na(x)) "NAN" else sprintf("%.17g", x)
rows <- character()
add <- function(kind, solved, value, exact, achieved, R = NA, C = NA, n = NA, r = NA, t = NA, treq = NA,
                beta = NA, mtbf = NA, truncated = 0) {
    rows <<- c(rows, sprintf('    {"%s", "%s", %s, %s, %s, %s, %s, %s, %s, %s, %d, %s, %s, %s},',
                             kind, solved, g(R), g(C), g(n), g(r), g(t), g(treq), g(beta), g(mtbf), truncated,
                             g(value), g(exact), g(achieved)))
}

# ---- Zero failures (success run): 1 - C = R^n ------------------------------
for (case in list(c(0.90, 0.90), c(0.95, 0.90), c(0.95, 0.95), c(0.99, 0.95), c(0.999, 0.99), c(0.5, 0.3))) {
    R <- case[1]; C <- case[2]
    exact <- log(1 - C) / log(R)
    n <- ceiling(exact)
    add("zero-failure", "units", n, exact, 1 - R^n, R = R, C = C)
}
add("zero-failure", "confidence", 1 - 0.9^22, 1 - 0.9^22, 1 - 0.9^22, R = 0.9, n = 22)
add("zero-failure", "reliability", (1 - 0.9)^(1 / 22), (1 - 0.9)^(1 / 22), 0.9, C = 0.9, n = 22)
add("zero-failure", "reliability", 0.05^(1 / 59), 0.05^(1 / 59), 0.95, C = 0.95, n = 59)

# ---- Weibull with a known shape: n (t/treq)^beta (-ln R) = qchisq(C, 2r+2)/2
wb <- function(R, C, n, r, t, treq, beta, solved) {
    q <- qchisq(C, 2 * r + 2) / 2
    if (solved == "units") {
        x <- (t / treq)^beta * -log(R)
        exact <- q / x
        nn <- ceiling(exact)
        add("weibayes", solved, nn, exact, pchisq(2 * nn * x, 2 * r + 2), R = R, C = C, r = r, t = t,
            treq = treq, beta = beta)
    } else if (solved == "time") {
        v <- treq * (q / (n * -log(R)))^(1 / beta)
        add("weibayes", solved, v, v, C, R = R, C = C, n = n, r = r, treq = treq, beta = beta)
    } else if (solved == "required_time") {
        v <- t * (n * -log(R) / q)^(1 / beta)
        add("weibayes", solved, v, v, C, R = R, C = C, n = n, r = r, t = t, beta = beta)
    } else if (solved == "reliability") {
        v <- exp(-q / (n * (t / treq)^beta))
        add("weibayes", solved, v, v, C, C = C, n = n, r = r, t = t, treq = treq, beta = beta)
    } else {
        v <- pchisq(2 * n * (t / treq)^beta * -log(R), 2 * r + 2)
        add("weibayes", solved, v, v, v, R = R, n = n, r = r, t = t, treq = treq, beta = beta)
    }
}
wb(0.90, 0.90, NA, 0, 1500, 1000, 2, "units")
wb(0.99, 0.95, NA, 0, 2000, 1000, 1.5, "units")
wb(0.90, 0.90, NA, 2, 1200, 1000, 3, "units")
wb(0.95, 0.90, 10, 0, NA, 500, 2.5, "time")
wb(0.95, 0.90, 10, 1, NA, 500, 2.5, "time")
wb(0.95, 0.90, 10, 0, 800, NA, 2.5, "required_time")
wb(NA, 0.90, 12, 0, 1500, 1000, 2, "reliability")
wb(NA, 0.80, 12, 3, 1500, 1000, 2, "reliability")
wb(0.90, NA, 12, 0, 1500, 1000, 2, "confidence")
wb(0.90, NA, 12, 2, 1500, 1000, 2, "confidence")

# ---- Binomial: sum_{k<=r} choose(n,k) (1-R)^k R^(n-k) <= 1 - C ---------------
bn_units <- function(R, C, r) {
    n <- r + 1
    while (pbinom(r, n, 1 - R) > 1 - C) n <- n + 1
    f <- function(a) pbeta(R, a, r + 1) - (1 - C)
    lo <- max(n - r - 1, 1e-9)
    a <- uniroot(f, c(lo, n - r), tol = 1e-15)$root
    add("binomial", "units", n, r + a, 1 - pbinom(r, n, 1 - R), R = R, C = C, r = r)
}
bn_units(0.90, 0.90, 0)
bn_units(0.90, 0.90, 1)
bn_units(0.95, 0.90, 2)
bn_units(0.99, 0.95, 3)
bn_units(0.80, 0.60, 5)
for (case in list(c(22, 0, 0.9), c(38, 1, 0.9), c(50, 3, 0.95), c(10, 9, 0.5))) {
    n <- case[1]; r <- case[2]; C <- case[3]
    v <- qbeta(1 - C, n - r, r + 1)
    add("binomial", "reliability", v, v, C, C = C, n = n, r = r)
}
for (case in list(c(22, 0, 0.9), c(38, 1, 0.9), c(100, 5, 0.97))) {
    n <- case[1]; r <- case[2]; R <- case[3]
    v <- 1 - pbinom(r, n, 1 - R)
    add("binomial", "confidence", v, v, v, R = R, n = n, r = r)
}
for (case in list(c(60, 0.95, 0.5), c(200, 0.97, 0.9), c(45, 0.95, 0.9))) {
    n <- case[1]; R <- case[2]; C <- case[3]
    r <- max(which(pbinom(0:(n - 1), n, 1 - R) <= 1 - C)) - 1
    add("binomial", "failures", r, r, 1 - pbinom(r, n, 1 - R), R = R, C = C, n = n)
}

# ---- Exponential: T = m qchisq(C, df)/2, df = 2r + 2 (time), 2r (failure) --
for (case in list(c(0, 0), c(2, 0), c(5, 0), c(3, 1))) {
    r <- case[1]; ft <- case[2]; df <- if (ft == 1) 2 * r else 2 * r + 2
    m <- 500; C <- 0.9
    v <- m * qchisq(C, df) / 2
    add("exponential", "time", v, v, C, C = C, r = r, mtbf = m, truncated = ft)
    T <- 4000
    v <- 2 * T / qchisq(C, df)
    add("exponential", "mtbf", v, v, C, C = C, r = r, t = T, truncated = ft)
    v <- pchisq(2 * T / m, df)
    add("exponential", "confidence", v, v, v, r = r, t = T, mtbf = m, truncated = ft)
}

# ---- Weibayes bound of a finished test: (2 sum t^beta / qchisq(C, 2r+2))^(1/beta)
bounds <- character()
wbound <- function(times, r, beta, C, treq) {
    eta <- (2 * sum(times^beta) / qchisq(C, 2 * r + 2))^(1 / beta)
    rel <- if (is.na(treq)) NA else exp(-(treq / eta)^beta)
    bounds <<- c(bounds, sprintf('    {{%s}, %s, %s, %s, %s, %s, %s},', paste(sapply(times, g), collapse = ", "), g(r), g(beta),
                                 g(C), g(treq), g(eta), g(rel)))
}
wbound(rep(1500, 10), 0, 2, 0.9, 1000)
wbound(c(800, 950, 1200, 1200, 1200, 1200), 2, 3, 0.95, NA)
wbound(c(1.5e7, 2.25e7, 3e7), 1, 1.2, 0.5, 1e7)

out <- c("// Generated by make_reference.R from the closed forms; do not edit.",
         "const PlanCase plan_cases[] = {", rows, "};",
         "const BoundCase bound_cases[] = {", bounds, "};")
writeLines(out, "reference_values.inc")
