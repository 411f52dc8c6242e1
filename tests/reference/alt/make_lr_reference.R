# Likelihood-ratio bounds of the accelerated-life fits (tests/reference/alt):
# the mean life, the reliability at a time, the acceleration factor between
# two stresses and the normal distribution's B lives, by profiles written
# here in R. Run `Rscript make_lr_reference.R` in this folder, after
# make_reference.R (it reads the data sets that script writes). Writes
# lr.tsv; README.md says how the values are made and to how many digits
# they are trusted.
#
# Each profile holds the quantity psi by writing one coordinate in terms of
# psi and the others (a reparametrisation), maximises the log-likelihood
# over the others by nlminb (relative tolerance 1e-15) from the last point,
# and finds each end by uniroot (tolerance 1e-13, on ln psi for a positive
# quantity, on logit psi for a reliability) of 2 (max - profile) =
# qchisq(0.9, 1): 90 % two-sided.
suppressPackageStartupMessages(library(survival))

out <- data.frame(dataset = character(), model = character(), dist = character(),
                  quantity = character(), value = character(), stringsAsFactors = FALSE)
put <- function(dataset, model, dist, quantity, value) {
  out[nrow(out) + 1, ] <<- list(dataset, model, dist, quantity, sprintf("%.15g", value))
}
kelvin <- function(celsius) celsius + 273.15
crit <- qchisq(0.9, 1) / 2
fit_control <- list(rel.tol = 1e-15, x.tol = 1e-14, iter.max = 5000, eval.max = 10000)

# A data set of the folder: its stresses, lower and upper ends (NA: none)
# and counts.
read_case <- function(file) {
  d <- read.csv(file)
  d$lower[is.na(d$lower)] <- NA
  d
}

# The model: the columns X of transformed stresses (centred and scaled here,
# as any choice of coordinates gives the same profile), an offset, and a
# distribution. u = (a', c'_1, ..., [ln sigma]).
make_model <- function(d, X, dist) {
  X <- as.matrix(X)
  centre <- colMeans(X)
  scale <- apply(X, 2, sd)
  list(d = d, X = X, centre = centre, scale = scale, Xs = sweep(sweep(X, 2, centre), 2, scale, "/"),
       dist = dist, spread = dist != "exponential", k = ncol(X))
}

std_of <- function(m, x) (x - m$centre) / m$scale

# The log-likelihood of the times at u: exact failures (lower == upper),
# suspensions (no upper), left-censored (no lower) and intervals.
loglik <- function(m, u) {
  k <- m$k
  eta <- u[1] + as.vector(m$Xs %*% u[1 + seq_len(k)])
  ls <- if (m$spread) u[k + 2] else 0
  sg <- exp(ls)
  l <- m$d$lower
  h <- m$d$upper
  w <- m$d$count
  if (m$dist == "normal") {
    mu <- exp(eta)
    ya <- l
    yb <- h
  } else {
    mu <- eta
    ya <- log(l)
    yb <- log(h)
  }
  za <- (ya - mu) / sg
  zb <- (yb - mu) / sg
  if (m$dist %in% c("weibull", "exponential")) {
    logf <- function(z) z - exp(z)
    logS <- function(z) -exp(z)
    logF <- function(z) log(-expm1(-exp(z)))
    Fz <- function(z) -expm1(-exp(z))
  } else {
    logf <- function(z) dnorm(z, log = TRUE)
    logS <- function(z) pnorm(z, lower.tail = FALSE, log.p = TRUE)
    logF <- function(z) pnorm(z, log.p = TRUE)
    Fz <- function(z) pnorm(z)
  }
  exact <- !is.na(l) & !is.na(h) & l == h
  right <- !is.na(l) & is.na(h)
  left <- is.na(l) & !is.na(h)
  inter <- !is.na(l) & !is.na(h) & l < h
  jac <- if (m$dist == "normal") rep(0, length(w)) else ya
  t <- numeric(length(w))
  t[exact] <- logf(za[exact]) - ls - jac[exact]
  t[right] <- logS(za[right])
  t[left] <- logF(zb[left])
  t[inter] <- log(Fz(zb[inter]) - Fz(za[inter]))
  sum(w * t)
}

# The maximum from a start: nlminb, then Newton's steps on central
# differences (step 1e-5) of the log-likelihood to a gradient below 1e-7.
maximise <- function(m, start) {
  o <- nlminb(start, function(u) { v <- loglik(m, u); if (is.finite(v)) -v else Inf }, control = fit_control)
  o <- nlminb(o$par, function(u) { v <- loglik(m, u); if (is.finite(v)) -v else Inf }, control = fit_control)
  u <- o$par
  gr <- function(u) sapply(seq_along(u), function(i) {
    e <- replace(numeric(length(u)), i, 1e-5)
    (loglik(m, u + e) - loglik(m, u - e)) / 2e-5
  })
  for (i in 1:5) u <- u - solve(optimHess(u, function(v) loglik(m, v), gr), gr(u))
  if (max(abs(gr(u))) > 1e-7) stop("the fit did not settle")
  list(u = u, ll = loglik(m, u))
}

# The profile ends of a quantity: full(psi, v) the coordinates from psi and
# the free ones v (start: the free ones at the estimate), to_w and from_w
# the scale the ends are searched on.
profile_ends <- function(m, hat, full, start, psi_hat, to_w, from_w, step) {
  warm <- start
  prof <- function(w) {
    psi <- from_w(w)
    f <- function(v) { x <- loglik(m, full(psi, v)); if (is.finite(x)) -x else Inf }
    o <- nlminb(warm, f, control = fit_control)
    o <- nlminb(o$par, f, control = fit_control)
    if (is.finite(o$objective)) warm <<- o$par
    -o$objective
  }
  g <- function(w) {
    r <- prof(w) - (hat$ll - crit)
    if (is.na(r)) stop("the profile cannot be evaluated at ", from_w(w))
    r
  }
  w0 <- to_w(psi_hat)
  ends <- c()
  for (dir in c(-1, 1)) {
    warm <- start
    b <- w0 + dir * step
    while (g(b) > 0) b <- b + dir * step
    warm <- start
    r <- uniroot(g, sort(c(w0, b)), tol = 1e-13)$root
    ends <- c(ends, from_w(r))
  }
  ends
}

logit <- function(p) log(p) - log1p(-p)
expit <- function(w) 1 / (1 + exp(-w))

record <- function(dataset, model, dist, name, value, ends) {
  put(dataset, model, dist, paste0("lr.", name), value)
  put(dataset, model, dist, paste0("lr.", name, ".lower"), ends[1])
  put(dataset, model, dist, paste0("lr.", name, ".upper"), ends[2])
}

# The profiles of one case at the use stress xu (a row of X's columns,
# offset ou): the mean life, the reliability at `at`, the B lives of
# `b_percent` (the normal's), and the acceleration factor of the stress xs
# (offset os) against the use stress.
profile_case <- function(dataset, model, m, start, xu, ou, at, xs, os, b_percent = c(), life = FALSE) {
  hat <- maximise(m, start)
  k <- m$k
  u <- hat$u
  su <- std_of(m, xu)
  ss <- std_of(m, xs)
  dist <- m$dist
  sp <- m$spread
  ls_of <- function(v) if (sp) v[length(v)] else 0
  # a' from the held ln L and the free coefficients c' (v[1:k]) and ln sigma.
  a_of <- function(lnL, v) lnL - ou - sum(v[seq_len(k)] * su)
  eta_hat <- u[1] + sum(u[1 + seq_len(k)] * su) + ou
  sigma_hat <- if (sp) exp(u[k + 2]) else 1
  free <- u[-1]

  # The mean life.
  mean_shift <- function(ls) switch(dist, weibull = lgamma(1 + exp(ls)), lognormal = exp(2 * ls) / 2, 0)
  mean_hat <- exp(eta_hat + mean_shift(log(sigma_hat)))
  ends <- profile_ends(m, hat, function(psi, v) c(a_of(log(psi) - mean_shift(ls_of(v)), v), v), free,
                       mean_hat, log, exp, 0.2)
  record(dataset, model, dist, "mean", mean_hat, ends)

  # The reliability at `at`.
  if (dist == "normal") {
    zr <- function(R) qnorm(R, lower.tail = FALSE)
    R_hat <- pnorm((at - exp(eta_hat)) / sigma_hat, lower.tail = FALSE)
    full_R <- function(R, v) c(a_of(log(at - exp(ls_of(v)) * zr(R)), v), v)
  } else {
    zr <- if (dist == "lognormal") function(R) qnorm(R, lower.tail = FALSE) else function(R) log(-log(R))
    Sz <- if (dist == "lognormal") function(z) pnorm(z, lower.tail = FALSE) else function(z) exp(-exp(z))
    R_hat <- Sz((log(at) - eta_hat) / sigma_hat)
    full_R <- function(R, v) c(a_of(log(at) - exp(ls_of(v)) * zr(R), v), v)
  }
  ends <- profile_ends(m, hat, full_R, free, R_hat, logit, expit, 0.2)
  record(dataset, model, dist, "R", R_hat, ends)

  # The B lives of the normal: t_p = L + sd z_p.
  for (p in b_percent) {
    zp <- qnorm(p / 100)
    tp <- exp(eta_hat) + sigma_hat * zp
    ends <- profile_ends(m, hat, function(psi, v) c(a_of(log(psi - exp(ls_of(v)) * zp), v), v), free, tp,
                         log, exp, 0.05)
    record(dataset, model, dist, paste0("B", p), tp, ends)
  }
  if (life) {
    ends <- profile_ends(m, hat, function(psi, v) c(a_of(log(psi), v), v), free, exp(eta_hat), log, exp, 0.2)
    record(dataset, model, dist, "life", exp(eta_hat), ends)
  }

  # The acceleration factor L(use) / L(xs): ln AF = (ou - os) + sum c'_j
  # (su_j - ss_j), the first coefficient written in terms of AF.
  dx <- su - ss
  af_hat <- exp(ou - os + sum(u[1 + seq_len(k)] * dx))
  full_af <- function(psi, v) {
    # v = (a', c'_2.., [ln sigma]).
    rest <- if (k > 1) v[1 + seq_len(k - 1)] else c()
    c1 <- (log(psi) - (ou - os) - sum(rest * dx[-1])) / dx[1]
    c(v[1], c1, rest, if (sp) v[length(v)])
  }
  ends <- profile_ends(m, hat, full_af, u[-2], af_hat, log, exp, 0.2)
  record(dataset, model, dist, "AF", af_hat, ends)
}

# --- imotor, Arrhenius (x = 1/T): use 130 C, at 20000 h (the normal's at
# 25000 h, where its reliability is not within rounding of 1), AF of 220 C.
im <- read_case("imotor.csv")
x_im <- 1 / kelvin(im$temperature)
for (dist in c("weibull", "lognormal", "exponential", "normal")) {
  m <- make_model(im, cbind(x_im), dist)
  sdist <- if (dist == "normal") "lognormal" else dist
  y <- Surv(im$lower, ifelse(is.na(im$upper), 0, 1))
  sr <- survreg(y ~ m$Xs, dist = sdist, weights = im$count)
  start <- c(coef(sr), if (dist != "exponential") log(sr$scale))
  if (dist == "normal") start[3] <- log(2000)
  profile_case("imotor", "arrhenius", m, start, 1 / kelvin(130), 0, if (dist == "normal") 25000 else 20000, 1 / kelvin(220), 0,
               b_percent = if (dist == "normal") c(10, 50) else c(), life = dist == "normal")
}

# --- capacitor, temperature-non-thermal (1/T, ln V), Weibull: use 150 C
# and 150 V, at 3000 h, AF of 180 C and 350 V.
cp <- read_case("capacitor.csv")
X_cp <- cbind(1 / kelvin(cp$temperature), log(cp$voltage))
for (dist in c("weibull", "lognormal")) {
  m <- make_model(cp, X_cp, dist)
  y <- Surv(cp$lower, ifelse(is.na(cp$upper), 0, 1))
  sr <- survreg(y ~ m$Xs, dist = dist, weights = cp$count)
  profile_case("capacitor", "tnt", m, c(coef(sr), log(sr$scale)), c(1 / kelvin(150), log(150)), 0, 3000,
               c(1 / kelvin(180), log(350)), 0)
}

# --- ifluid, Eyring (x = 1/S, offset -ln S), Weibull: use 20 kV, at 1000
# minutes, AF of 38 kV.
fl <- read_case("ifluid.csv")
m <- make_model(fl, cbind(1 / fl$voltage), "weibull")
m_off <- -log(fl$voltage)
# The offset enters the rows: shift the times by it (ln t - offset), which
# leaves the profile's shape alone and its log-likelihood by a constant.
fl_shift <- fl
fl_shift$lower <- fl$lower * exp(-m_off)
fl_shift$upper <- fl$upper * exp(-m_off)
m$d <- fl_shift
sr <- survreg(Surv(fl_shift$lower, rep(1, nrow(fl))) ~ m$Xs, dist = "weibull", weights = fl$count)
profile_case("ifluid", "eyring", m, c(coef(sr), log(sr$scale)), 1 / 20, -log(20), 1000, 1 / 38, -log(38))

# --- generated (intervals, left-censored units, counts), Arrhenius,
# Weibull: use 40 C, at 50000 h, AF of 120 C.
gd <- read_case("generated.csv")
m <- make_model(gd, cbind(1 / kelvin(gd$temperature)), "weibull")
sr <- survreg(Surv(gd$lower, gd$upper, type = "interval2") ~ m$Xs, dist = "weibull", weights = gd$count)
profile_case("generated", "arrhenius", m, c(coef(sr), log(sr$scale)), 1 / kelvin(40), 0, 50000,
             1 / kelvin(120), 0)

write.table(out, "lr.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
